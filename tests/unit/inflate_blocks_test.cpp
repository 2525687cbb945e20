// The block decoders on hand-made streams: stored, fixed and dynamic blocks at
// their corner cases, and every decoding error the format knows.
#include <gtest/gtest.h>

#include "tests/unit/inflate_harness.h"

using namespace inflate_harness;

namespace {

// Writes BFINAL, BTYPE 00, pads to a byte boundary, then LEN and NLEN. The default flip makes NLEN
// the ones' complement of LEN; any other flip gives a wrong NLEN.
void StoredBlock(BitWriter& out, bool final, const std::string& bytes, int nlenFlip = 0xFFFF) {
  out.Bits(final ? 1 : 0, 1);
  out.Bits(0, 2);
  out.Align();
  uint32_t length = static_cast<uint32_t>(bytes.size());
  out.Bits(length, 16);
  out.Bits(length ^ static_cast<uint32_t>(nlenFlip), 16);
  for (unsigned char c : bytes) out.Bits(c, 8);
}

void FixedHeader(BitWriter& out, bool final) {
  out.Bits(final ? 1 : 0, 1);
  // BTYPE 1 is the fixed code. The block's symbols follow with no further header.
  out.Bits(1, 2);
}

// Lengths of a complete code over the given symbols (at least two).
std::vector<int> CompleteLengths(size_t n, const std::vector<int>& symbols) {
  // bits is the smallest width with 2^bits at least the number of symbols. The first shorter
  // symbols take bits - 1, so the code fills exactly: three symbols give lengths 1, 2, 2, and 257
  // give 255 of 8 bits and 2 of 9.
  int bits = 0;
  while ((size_t(1) << bits) < symbols.size()) ++bits;
  size_t shorter = (size_t(1) << bits) - symbols.size();
  std::vector<int> lengths(n, 0);
  for (size_t i = 0; i < symbols.size(); ++i) lengths[symbols[i]] = i < shorter ? bits - 1 : bits;
  return lengths;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

struct BlockCase {
  const char* name;
  std::string stream;
  InflateResult result;
  std::string output;  // checked when the result is kInflateOk
};

std::vector<BlockCase> Cases() {
  std::vector<BlockCase> cases;
  {
    BitWriter bits;
    // A stored block of length 0 carries no bytes. The fixed block behind it must still decode.
    StoredBlock(bits, false, "");
    FixedHeader(bits, true);
    FixedSymbol(bits, 'z');
    FixedSymbol(bits, 256);
    cases.push_back({"stored block of length 0", bits.Finish(), kInflateOk, "z"});
  }
  {
    std::string first = RandomBytes(100, 1), second = RandomBytes(65535, 2);
    BitWriter bits;
    StoredBlock(bits, false, first);
    // The second block has the largest LEN, 65535, so the stored copy runs past the window's end
    // more than once.
    StoredBlock(bits, true, second);
    cases.push_back({"stored across the window's end", bits.Finish(), kInflateOk, first + second});
  }
  {
    BitWriter bits;
    // 0xFFFE leaves bit 0 of NLEN equal to bit 0 of LEN, so NLEN is no longer the complement.
    StoredBlock(bits, true, "abc", 0xFFFE);
    cases.push_back({"stored with a wrong NLEN", bits.Finish(), kBadStoredLength, ""});
  }
  {
    BitWriter bits;
    FixedHeader(bits, true);
    FixedSymbol(bits, 'x');
    // With distance 1 each copied byte reads the one just written, so one 'x' becomes 259.
    FixedMatch(bits, 258, 1);
    FixedSymbol(bits, 256);
    cases.push_back({"distance 1 length 258", bits.Finish(), kInflateOk, std::string(259, 'x')});
  }
  {
    // 32778 bytes put w at 10; distance 20 takes 32758..32767, then 0..4.
    std::string prefix = RandomBytes(32778, 3);
    BitWriter bits;
    StoredBlock(bits, false, prefix);
    FixedHeader(bits, true);
    FixedMatch(bits, 15, 20);
    FixedSymbol(bits, 256);
    std::string expect = prefix;
    // Each expected byte is the one 20 behind the end of what is already expected, as the decoder
    // copies it.
    for (int i = 0; i < 15; ++i) expect += expect[expect.size() - 20];
    cases.push_back({"copy that wraps the window", bits.Finish(), kInflateOk, expect});
  }
  {
    // Only broken data reaches before the entry's start; it finds zeros there.
    BitWriter bits;
    FixedHeader(bits, true);
    FixedSymbol(bits, 'a');
    FixedMatch(bits, 5, 100);
    FixedSymbol(bits, 256);
    cases.push_back({"distance before the first byte", bits.Finish(), kInflateOk,
                     std::string("a") + std::string(5, '\0')});
  }
  for (int final = 0; final < 2; ++final) {
    BitWriter bits;
    bits.Bits(final, 1);
    // Block type 3 is reserved. It is refused whether or not the block is marked final.
    bits.Bits(3, 2);
    cases.push_back({"block type 3", bits.Finish(), kBadBlockType, ""});
  }
  {
    // Symbol 16 first repeats a length of 0: symbols 0..3 get no code.
    DynamicBlock block;
    block.literal = CompleteLengths(257, {'a', 'b', 256});
    block.distance = {0};
    // Extra 1 makes symbol 16 repeat 3 + 1 = 4 times. The loop after it writes the lengths of
    // symbols 4..256 and then the single distance length, 258 in all.
    block.lengthSymbols.push_back({16, 1});
    for (size_t i = 4; i < 258; ++i) {
      int l = i < 257 ? block.literal[i] : 0;
      block.lengthSymbols.push_back({l, 0});
    }
    BitWriter bits;
    block.WriteHeader(bits, true);
    block.Literal(bits, 'a');
    block.Literal(bits, 'b');
    block.End(bits);
    cases.push_back({"dynamic block starting with symbol 16", bits.Finish(), kInflateOk, "ab"});
  }
  {
    DynamicBlock block;
    // Every literal and the end code get a code. The lone distance length of 0 leaves no distance
    // code, which a block of literals alone may have.
    block.literal = CompleteLengths(257, Range(0, 257));
    block.distance = {0};
    BitWriter bits;
    block.WriteHeader(bits, true);
    std::string text = "only literals";
    for (unsigned char c : text) block.Literal(bits, c);
    block.End(bits);
    cases.push_back(
        {"one distance length of 0 and only literals", bits.Finish(), kInflateOk, text});
  }
  for (int use = 0; use < 3; ++use) {
    // Symbols 286, 287 and distances 30, 31 have codes; they fail only when used.
    DynamicBlock block;
    // 288 symbols give 224 lengths of 8 and 64 of 9, and the 32 distances get 5 bits each.
    // Together they make complete codes that cover the symbols the format never uses.
    block.literal = CompleteLengths(288, Range(0, 288));
    block.distance = CompleteLengths(32, Range(0, 32));
    BitWriter bits;
    block.WriteHeader(bits, true);
    block.Literal(bits, 'q');
    // 'q' and a match of length 4 at distance 1 give "qqqqq", which is checked only for use 0.
    block.Match(bits, 4, 1);
    if (use == 1) block.Literal(bits, 287);
    if (use == 2) {
      block.Literal(bits, 257);
      block.DistanceCode(bits, 30);
    }
    block.End(bits);
    cases.push_back({"nl 288 and nd 32", bits.Finish(), use ? kInvalidCode : kInflateOk, "qqqqq"});
  }
  {
    DynamicBlock block;
    // nl is 258, so length symbol 257 has a code. Using it fails because the distance code is
    // empty.
    block.literal = CompleteLengths(258, {'a', 256, 257});
    block.distance = {0};
    BitWriter bits;
    block.WriteHeader(bits, true);
    block.Literal(bits, 'a');
    block.Literal(bits, 257);
    block.End(bits);
    cases.push_back(
        {"length code with an empty distance code", bits.Finish(), kNoDistanceCode, ""});
  }
  {
    DynamicBlock block;
    block.literal = CompleteLengths(257, {'a', 256});
    block.distance = {0};
    // Symbol 18 with extra 127 repeats a zero 11 + 127 = 138 times. Two of them give 276, more
    // than the 258 lengths the header declares.
    block.lengthSymbols = {{18, 127}, {18, 127}};  // 276 zeros for 258 lengths
    BitWriter bits;
    block.WriteHeader(bits, true);
    cases.push_back({"run of code lengths past nl + nd", bits.Finish(), kBadLengthRun, ""});
  }

  struct BadCode {
    const char* name;
    std::vector<int> literal, distance, codeLengthCode;
    InflateResult result;
  };
  std::vector<int> fine = CompleteLengths(257, {'a', 256});
  std::vector<int> defaultCl = DynamicBlock().codeLengthCode;
  std::vector<int> incomplete = CompleteLengths(257, {'a', 'b', 'c', 256});
  // Dropping 'c' from four 2-bit codes leaves three quarters of the code space used.
  incomplete['c'] = 0;
  const BadCode badCodes[] = {
      {"incomplete literal/length code", incomplete, {0}, defaultCl, kBadLiteralCode},
      {"empty literal/length code", std::vector<int>(257, 0), {1, 1}, defaultCl, kBadLiteralCode},
      {"over-subscribed distance code", fine, {1, 1, 1}, defaultCl, kBadDistanceCode},
      {"incomplete code-length code", fine, {0}, std::vector<int>(19, 5), kBadCodeLengthCode},
      {"empty code-length code", fine, {0}, std::vector<int>(19, 0), kBadCodeLengthCode},
  };
  for (const BadCode& bad : badCodes) {
    DynamicBlock block;
    block.literal = bad.literal;
    block.distance = bad.distance;
    block.codeLengthCode = bad.codeLengthCode;
    BitWriter bits;
    block.WriteHeader(bits, true);
    // The bad code is expected to be refused before any symbol is read, so these sixteen zero bits
    // only stand in the place of symbols.
    bits.Bits(0, 16);
    cases.push_back({bad.name, bits.Finish(), bad.result, ""});
  }
  {
    // A code-length code of one single code: the other half of its root is unassigned.
    DynamicBlock block;
    block.literal = fine;
    block.distance = {0};
    block.codeLengthCode = std::vector<int>(19, 0);
    // Symbol 8 alone has a code, the single bit 0.
    block.codeLengthCode[8] = 1;
    block.lengthSymbols = {{8, 0}};
    BitWriter bits;
    block.WriteHeader(bits, true);
    // Bit 1 is the half of the root no symbol has.
    bits.Bits(1, 1);
    cases.push_back({"unassigned code-length code", bits.Finish(), kInvalidCode, ""});
  }
  return cases;
}

TEST(InflateBlocks, Cases) {
  for (const BlockCase& c : Cases()) {
    DecodeRun run = RunInflate(c.stream);
    // Every case must release all it allocated, and a failing case must leave no output behind.
    EXPECT_EQ(run.result, c.result) << c.name;
    if (c.result == kInflateOk) {
      EXPECT_TRUE(run.output == c.output) << c.name;
      EXPECT_EQ(run.crc, ZipCrc(c.output)) << c.name;
    } else {
      EXPECT_TRUE(run.output.empty()) << c.name;
    }
    EXPECT_EQ(run.heapDelta, 0) << c.name;
  }
}

TEST(InflateBlocks, FixedBlocksShareTheCachedTables) {
  BitWriter bits;
  FixedHeader(bits, false);
  FixedSymbol(bits, 'a');
  FixedSymbol(bits, 256);
  FixedHeader(bits, true);
  FixedSymbol(bits, 'b');
  FixedSymbol(bits, 256);
  std::string stream = bits.Finish();

  // The state Inflate sets up for an entry, then block by block.
  TempDir dir;
  EnsureCrcTable();
  WriteBytes(dir / "in", stream);
  // This builds by hand what RunInflate does up to Inflate, so the decoder's state can be read
  // between blocks.
  EntryInput input = {OpenFileForReading((dir / "in").c_str()), static_cast<int32_t>(stream.size()),
                      false, nullptr};
  StartEntryOutput(entryOutput, CreateOutputFile((dir / "out").c_str()));
  StartDecoder(input, entryOutput);

  int32_t last = -1;
  // InflateBlock sets last to the block's final bit.
  ASSERT_EQ(InflateBlock(last), kInflateOk);
  EXPECT_EQ(last, 0);
  HuffmanEntry* literalTable = decoder.fixedLiteralTable;
  HuffmanEntry* distanceTable = decoder.fixedDistanceTable;
  ASSERT_NE(literalTable, nullptr);
  ASSERT_NE(distanceTable, nullptr);
  int blocks = 0;
  // The tables' blocks are chained through the link of the entry just before each block. The walk
  // counts how many the fixed tables hold.
  for (HuffmanEntry* b = decoder.fixedTableList; b; b = b[-1].link) ++blocks;
  EXPECT_EQ(blocks, 106);
  ASSERT_EQ(InflateBlock(last), kInflateOk);
  EXPECT_EQ(last, 1);
  // The second fixed block reuses the same tables and builds none of its own.
  EXPECT_EQ(decoder.fixedLiteralTable, literalTable);
  EXPECT_EQ(decoder.fixedDistanceTable, distanceTable);
  EXPECT_EQ(decoder.windowPos, 2);
  EXPECT_EQ(memcmp(decoder.window, "ab", 2), 0);
  EndDecoder();
  // EndDecoder releases the chain and clears its head.
  EXPECT_EQ(decoder.fixedTableList, nullptr);
  CloseFileHandle(input.file);
  EndEntryOutput(entryOutput);

  // The next entry starts without them and builds its own.
  DecodeRun run = RunInflate(stream);
  EXPECT_EQ(run.output, "ab");
  // The cached tables end with their entry, so nothing is left for the next run to reuse.
  EXPECT_EQ(decoder.fixedLiteralTable, nullptr);
  EXPECT_EQ(run.heapDelta, 0);
}

TEST(InflateInput, BitReaderTakesBytesOnlyWhenNeeded) {
  TempDir dir;
  WriteBytes(dir / "in", "\x81\x42\xC3");
  EntryInput input = {OpenFileForReading((dir / "in").c_str()), 3, false, nullptr};
  StartDecoder(input, entryOutput);
  uint32_t b = 0, k = 0;
  // Asking for no bits reads no byte.
  NeedBits(0, b, k);
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(input.bytesLeft, 3);
  // The reader takes whole bytes, so 3 bits cost 8. The low 3 bits of 0x81 are 001.
  NeedBits(3, b, k);
  EXPECT_EQ(k, 8u);
  EXPECT_EQ(b & bitMasks[3], 1u);
  DumpBits(5, b, k);
  NeedBits(16, b, k);  // 3 bits in hand: two more bytes, 19 bits
  EXPECT_EQ(k, 19u);
  // Each new byte lands above the bits in hand. The 3 bits left of 0x81 come first, then 0x42,
  // then 0xC3.
  EXPECT_EQ(b, 0x81u >> 5 | 0x42u << 3 | 0xC3u << 11);
  EXPECT_EQ(input.bytesLeft, 0);
  DumpBits(19, b, k);
  // With no bits in hand, 9 bits need two bytes. Both lie past the data, so they come as all ones
  // and are counted as an overrun of 2.
  NeedBits(9, b, k);  // past the end: one bits
  EXPECT_EQ(b & bitMasks[9], 0x1FFu);
  EXPECT_EQ(decoder.inputOverrun, 2);
  EndDecoder();
  CloseFileHandle(input.file);
}

}  // namespace
