#include "inflate/blocks.h"

#include <string.h>

#include "inflate/inflate_input.h"

// RFC 1951 section 3.2.7.
const uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                     11, 4,  12, 3, 13, 2, 14, 1, 15};

// The next n bits of the stream as a number, taken from it.
static QP_DECODER_STEP uint32_t TakeBits(uint32_t n, uint32_t& b, uint32_t& k) {
  NeedBits(n, b, k);
  uint32_t value = b & bitMasks[n];
  DumpBits(n, b, k);
  return value;
}

// The window is full (w == kWindowSize): writes it and starts it over. False,
// with nothing written, when the bits taken so far run past the end of the data.
// Each code yields output, so this check bounds a block that runs on into the one
// bits behind the end of the data. Inlined, so that w stays where the decoding
// loop keeps it.
static QP_DECODER_STEP bool FlushFullWindow(uint32_t& w, uint32_t k) {
  if (ConsumedPastEnd(k)) return false;
  FlushWindow(kWindowSize);
  w = 0;
  return true;
}

InflateResult InflateBlock(int32_t& last) {
  uint32_t b = decoder.bitBuffer;
  uint32_t k = decoder.bitCount;
  last = static_cast<int32_t>(TakeBits(1, b, k));
  uint32_t type = TakeBits(2, b, k);
  decoder.bitBuffer = b;
  decoder.bitCount = static_cast<uint16_t>(k);
  switch (type) {
    case 0:
      return InflateStored();
    case 1:
      return InflateFixed();
    case 2:
      return InflateDynamic();
    default:
      return kBadBlockType;
  }
}

InflateResult InflateStored() {
  uint32_t b = decoder.bitBuffer;
  uint32_t k = decoder.bitCount;
  uint32_t w = decoder.windowPos;
  DumpBits(k & 7, b, k);
  uint32_t length = TakeBits(16, b, k);
  uint32_t complement = TakeBits(16, b, k);
  if (length != (~complement & 0xFFFF)) return kBadStoredLength;
  while (length--) {
    decoder.window[w++] = static_cast<uint8_t>(TakeBits(8, b, k));
    if (w == kWindowSize && !FlushFullWindow(w, k)) return kInputExhausted;
  }
  decoder.windowPos = static_cast<uint16_t>(w);
  decoder.bitBuffer = b;
  decoder.bitCount = static_cast<uint16_t>(k);
  return kInflateOk;
}

InflateResult InflateFixed() {
  if (!decoder.fixedLiteralTable) {
    // RFC 1951 section 3.2.6.
    uint16_t lengths[kMaxSymbols];
    uint32_t sym = 0;
    for (; sym < 144; ++sym) lengths[sym] = 8;
    for (; sym < 256; ++sym) lengths[sym] = 9;
    for (; sym < 280; ++sym) lengths[sym] = 7;
    for (; sym < kMaxSymbols; ++sym) lengths[sym] = 8;
    uint32_t width = kFixedLiteralWidth;
    BuildHuffmanTable(lengths, kMaxSymbols, 257, lengthBase, lengthExtraBits,
                      decoder.fixedLiteralTable, decoder.fixedTableList, width);
    for (sym = 0; sym < 30; ++sym) lengths[sym] = 5;
    width = kFixedDistanceWidth;
    // Incomplete (30 of 32 codes), which a distance code may be.
    BuildHuffmanTable(lengths, 30, 0, distanceBase, distanceExtraBits, decoder.fixedDistanceTable,
                      decoder.fixedTableList, width);
  }
  return InflateCodes(decoder.fixedLiteralTable, decoder.fixedDistanceTable, kFixedLiteralWidth,
                      kFixedDistanceWidth);
}

// Reads the code-length code and with it the nl + nd code lengths into lengths.
static InflateResult ReadCodeLengths(uint16_t* lengths, uint32_t n) {
  uint32_t b = decoder.bitBuffer;
  uint32_t k = decoder.bitCount;
  HuffmanEntry* list = nullptr;
  HuffmanEntry* table = nullptr;
  uint32_t width = kCodeLengthWidth;
  int32_t built = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, table, list, width);
  InflateResult result = kInflateOk;
  if (built != kCodeComplete || !table) result = kBadCodeLengthCode;
  uint32_t i = 0;
  uint32_t previous = 0;
  while (result == kInflateOk && i < n) {
    NeedBits(width, b, k);
    const HuffmanEntry& entry = table[b & bitMasks[width]];
    DumpBits(entry.bits, b, k);
    // Only a code-length code of one single code leaves an entry unassigned.
    if (entry.op == kOpInvalid) {
      result = kInvalidCode;
      break;
    }
    uint32_t sym = entry.value;
    if (sym < 16) {
      lengths[i++] = static_cast<uint16_t>(sym);
      previous = sym;
      continue;
    }
    uint32_t run;
    uint32_t value = 0;
    if (sym == 16) {
      run = 3 + TakeBits(2, b, k);
      value = previous;
    } else if (sym == 17) {
      run = 3 + TakeBits(3, b, k);
    } else {
      run = 11 + TakeBits(7, b, k);
    }
    previous = value;
    if (i + run > n) {
      result = kBadLengthRun;
      break;
    }
    while (run--) lengths[i++] = static_cast<uint16_t>(value);
  }
  FreeHuffmanTables(list);
  decoder.bitBuffer = b;
  decoder.bitCount = static_cast<uint16_t>(k);
  return result;
}

InflateResult InflateDynamic() {
  uint32_t b = decoder.bitBuffer;
  uint32_t k = decoder.bitCount;
  uint32_t nl = 257 + TakeBits(5, b, k);
  uint32_t nd = 1 + TakeBits(5, b, k);
  uint32_t nb = 4 + TakeBits(4, b, k);

  // 288 literal/length and 32 distance lengths; first the 19 of the code-length code.
  uint16_t lengths[kMaxSymbols + 32];
  for (uint32_t j = 0; j < 19; ++j) {
    lengths[codeLengthOrder[j]] = static_cast<uint16_t>(j < nb ? TakeBits(3, b, k) : 0);
  }
  decoder.bitBuffer = b;
  decoder.bitCount = static_cast<uint16_t>(k);

  InflateResult result = ReadCodeLengths(lengths, nl + nd);
  if (result != kInflateOk) return result;

  HuffmanEntry* literalList = nullptr;
  HuffmanEntry* literalTable = nullptr;
  uint32_t literalWidth = kDynamicLiteralWidth;
  int32_t built = BuildHuffmanTable(lengths, nl, 257, lengthBase, lengthExtraBits, literalTable,
                                    literalList, literalWidth);
  if (built != kCodeComplete || !literalTable) {
    FreeHuffmanTables(literalList);
    return kBadLiteralCode;
  }
  HuffmanEntry* distanceList = nullptr;
  HuffmanEntry* distanceTable = nullptr;
  uint32_t distanceWidth = kDynamicDistanceWidth;
  built = BuildHuffmanTable(lengths + nl, nd, 0, distanceBase, distanceExtraBits, distanceTable,
                            distanceList, distanceWidth);
  if (built == kCodeOverSubscribed) {
    result = kBadDistanceCode;
  } else {
    result = InflateCodes(literalTable, distanceTable, literalWidth, distanceWidth);
  }
  FreeHuffmanTables(distanceList);
  FreeHuffmanTables(literalList);
  return result;
}

// Copies piece bytes from window position d to w, forward, so that a copy that
// overlaps its own output repeats the pattern. __builtin_memcpy of a fixed size
// is a plain load or store in both builds (the stub's own memcpy is a call).
static QP_DECODER_STEP void CopyPiece(uint8_t* out, uint32_t w, uint32_t d, uint32_t piece) {
  // Eight bytes a step when source and destination lie at least eight apart:
  // each step loads bytes that are final (a source behind the destination) or
  // not yet overwritten (a source ahead of it), before it stores.
  uint8_t* to = out + w;
  const uint8_t* from = out + d;
  int32_t distance = static_cast<int32_t>(w - d);
  if (distance == 1) {
    // A run of one byte: four at a time.
    uint32_t pattern = *from * 0x01010101u;
    for (; piece >= 4; piece -= 4, to += 4) __builtin_memcpy(to, &pattern, 4);
    for (; piece; --piece) *to++ = static_cast<uint8_t>(pattern);
    return;
  }
  if (distance >= 8 || distance <= -8) {
    if (piece >= 8) {
      for (; piece > 8; piece -= 8, to += 8, from += 8) {
        uint64_t chunk;
        __builtin_memcpy(&chunk, from, 8);
        __builtin_memcpy(to, &chunk, 8);
      }
      // The last eight bytes, overlapping those done: a byte written again gets
      // its own value again, and nothing behind the piece is touched.
      uint64_t chunk;
      __builtin_memcpy(&chunk, from + piece - 8, 8);
      __builtin_memcpy(to + piece - 8, &chunk, 8);
      return;
    }
    if (piece >= 4) {
      // Shorter than the distance: the first and the last four bytes.
      uint32_t head, tail;
      __builtin_memcpy(&head, from, 4);
      __builtin_memcpy(&tail, from + piece - 4, 4);
      __builtin_memcpy(to, &head, 4);
      __builtin_memcpy(to + piece - 4, &tail, 4);
      return;
    }
  }
  for (; piece; --piece) *to++ = *from++;
}

// The longest code of deflate, in bits: all the lookups of one code, through
// every subtable, index no more bits than this.
const uint32_t kMaxCodeBits = 15;

// From the entry the first lookup found, down the links of a code longer than
// its table's index width, consuming the code's bits; null for an invalid code.
// The buffer holds the longest code's bits already, so no lookup waits for input.
static QP_DECODER_STEP const HuffmanEntry* FollowLinks(const HuffmanEntry* entry, uint32_t& b,
                                                       uint32_t& k) {
  while (entry->op > kOpLiteral) {
    if (entry->op == kOpInvalid) return nullptr;
    DumpBits(entry->bits, b, k);
    entry = entry->link + (b & bitMasks[entry->op - 16]);
  }
  DumpBits(entry->bits, b, k);
  return entry;
}

// What the decoding loop carries from one code to the next. It lives in static
// storage, so that the fast loop finds it at a fixed address, with no register
// spent on a pointer to it.
struct CodeState {
  uint32_t b;  // bit buffer
  uint32_t k;  // bits in it
  uint32_t w;  // window position
  InputCursor in;
  bool blockEnded;  // the fast loop met the end-of-block code
};
static CodeState codeState;

// The fast loop decodes runs of codes for which the chunk holds enough input
// and the window enough room, counted before the run: then no test per byte,
// per refill or per output is needed, and nothing is called. A code with all
// its extra bits takes at most kMaxCodeInputBytes of input (48 bits); the bits
// loaded ahead of use (at most 31) and the 4-byte load take up to
// kInputSlackBytes more. A match writes at most kMaxMatch bytes, and the window
// must not fill up inside a run: its flush is the general loop's.
const int32_t kMaxCodeInputBytes = 6;
const int32_t kInputSlackBytes = 12;
const int32_t kFastInputBytes = kMaxCodeInputBytes + kInputSlackBytes;
const uint32_t kMaxMatch = 258;
const uint32_t kFastWindowEnd = kWindowSize - kMaxMatch;

// The refill of the fast loop: as FillBits with four bytes at hand.
static QP_DECODER_STEP void LoadBits(uint32_t& b, uint32_t& k, const uint8_t*& next) {
  uint32_t word;
  __builtin_memcpy(&word, next, sizeof word);
  b |= word << k;
  next += (31 - k) >> 3;
  k |= 24;
}

// CopyPiece where speed matters less than the stub's size: the general loop,
// which takes a code at a time near the window's end, and wrapped sources.
static __attribute__((noinline)) void CopyPieceOutOfLine(uint8_t* out, uint32_t w, uint32_t d,
                                                         uint32_t piece) {
  CopyPiece(out, w, d, piece);
}

// FillBits on the general loop's state, near the end of the input chunk.
static __attribute__((noinline)) void FillCodeBits(uint32_t n) {
  FillBits(n, codeState.b, codeState.k, codeState.in);
}

// A match whose source wraps round the window's end: the part up to the end,
// then the rest from position 0. Rare, so not inlined.
static __attribute__((noinline)) void CopyWrappedMatch(uint8_t* window, uint32_t w, uint32_t d,
                                                       uint32_t length) {
  uint32_t piece = kWindowSize - d;
  if (piece > length) piece = length;
  CopyPieceOutOfLine(window, w, d, piece);
  CopyPieceOutOfLine(window, w + piece, 0, length - piece);
}

// Decodes codes while the fast loop's room lasts (see kFastInputBytes). Ends
// with kInflateOk when the room ran out or, with blockEnded set, at the end of
// the block; or with the decoding error that ended the entry.
static __attribute__((noinline)) InflateResult DecodeFast(const HuffmanEntry* literalTable,
                                                          const HuffmanEntry* distanceTable,
                                                          uint32_t literalMask,
                                                          uint32_t distanceMask) {
  CodeState& state = codeState;
  uint32_t b = state.b;
  uint32_t k = state.k;
  const uint8_t* next = state.in.next;
  const uint8_t* end = state.in.end;
  uint8_t* window = decoder.window;
  uint8_t* out = window + state.w;
  InflateResult result = kInflateOk;
  for (;;) {
    int32_t inputLeft = static_cast<int32_t>(end - next);
    uint32_t position = static_cast<uint32_t>(out - window);
    if (inputLeft < kFastInputBytes || position >= kFastWindowEnd) break;
    uint32_t codes = static_cast<uint32_t>(inputLeft - kInputSlackBytes) / kMaxCodeInputBytes;
    uint32_t outputCodes = (kWindowSize - 1 - position) / kMaxMatch;
    if (codes > outputCodes) codes = outputCodes;
    for (; codes > 0; --codes) {
      if (k < kMaxCodeBits) LoadBits(b, k, next);
      const HuffmanEntry* entry = literalTable + (b & literalMask);
      if (entry->op == kOpLiteral) {
        // Most codes: a literal that the first lookup resolves, one test.
        DumpBits(entry->bits, b, k);
        *out++ = static_cast<uint8_t>(entry->value);
        continue;
      }
      entry = FollowLinks(entry, b, k);
      if (!entry) {
        result = kInvalidCode;
        break;
      }
      if (entry->op == kOpLiteral) {
        *out++ = static_cast<uint8_t>(entry->value);
        continue;
      }
      if (entry->op == kOpEndOfBlock) {
        state.blockEnded = true;
        break;
      }
      if (!distanceTable) {
        result = kNoDistanceCode;
        break;
      }
      uint32_t op = static_cast<uint32_t>(entry->op);
      if (k < op + kMaxCodeBits) LoadBits(b, k, next);
      uint32_t length = entry->value + (b & bitMasks[op]);
      DumpBits(op, b, k);
      entry = FollowLinks(distanceTable + (b & distanceMask), b, k);
      if (!entry) {
        result = kInvalidCode;
        break;
      }
      op = static_cast<uint32_t>(entry->op);
      if (k < op) LoadBits(b, k, next);
      uint32_t w = static_cast<uint32_t>(out - window);
      uint32_t d = (w - entry->value - (b & bitMasks[op])) & (kWindowSize - 1);
      DumpBits(op, b, k);
      // The destination never reaches the window's end here, so a source that
      // does not either (behind the destination, or ahead of it but short of the
      // end) is one piece.
      if (d + length <= kWindowSize) {
        CopyPiece(window, w, d, length);
      } else {
        CopyWrappedMatch(window, w, d, length);
      }
      out += length;
    }
    if (result != kInflateOk || state.blockEnded) break;
  }
  state.b = b;
  state.k = k;
  state.w = static_cast<uint32_t>(out - window);
  state.in.next = next;
  return result;
}

InflateResult InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                           uint32_t literalWidth, uint32_t distanceWidth) {
  CodeState& state = codeState;
  state.b = decoder.bitBuffer;
  state.k = decoder.bitCount;
  state.w = decoder.windowPos;
  state.in = OpenInput();
  state.blockEnded = false;
  uint32_t& b = state.b;
  uint32_t& k = state.k;
  uint32_t& w = state.w;
  InputCursor& in = state.in;
  uint8_t* out = decoder.window;
  uint32_t literalMask = bitMasks[literalWidth];
  uint32_t distanceMask = bitMasks[distanceWidth];
  InflateResult result = kInflateOk;
  for (;;) {
    // Most codes go through the fast loop; this one takes a code at a time near
    // the end of the input chunk or of the window.
    if (in.end - in.next >= kFastInputBytes && w < kFastWindowEnd) {
      result = DecodeFast(literalTable, distanceTable, literalMask, distanceMask);
      if (result != kInflateOk) goto done;
      if (state.blockEnded) break;
    }
    FillCodeBits(kMaxCodeBits);
    const HuffmanEntry* entry = FollowLinks(literalTable + (b & literalMask), b, k);
    if (!entry) {
      result = kInvalidCode;
      goto done;
    }

    if (entry->op == kOpLiteral) {
      out[w++] = static_cast<uint8_t>(entry->value);
      if (w == kWindowSize && !FlushFullWindow(w, k)) {
        result = kInputExhausted;
        goto done;
      }
      continue;
    }
    if (entry->op == kOpEndOfBlock) break;

    if (!distanceTable) {
      result = kNoDistanceCode;
      goto done;
    }
    uint32_t op = static_cast<uint32_t>(entry->op);
    // The extra bits and the whole distance code at once.
    FillCodeBits(op + kMaxCodeBits);
    uint32_t length = entry->value + (b & bitMasks[op]);
    DumpBits(op, b, k);
    entry = FollowLinks(distanceTable + (b & distanceMask), b, k);
    if (!entry) {
      result = kInvalidCode;
      goto done;
    }
    op = static_cast<uint32_t>(entry->op);
    FillCodeBits(op);
    // Positions wrap: a distance reaching before the window's start takes the
    // bytes at the end of the window.
    uint32_t d = (w - entry->value - (b & bitMasks[op])) & 0xFFFF;
    DumpBits(op, b, k);

    // Pieces that end at the window's end or at the source's wrap point.
    do {
      d &= kWindowSize - 1;
      uint32_t piece = kWindowSize - (d > w ? d : w);
      if (piece > length) piece = length;
      length -= piece;
      CopyPieceOutOfLine(out, w, d, piece);
      w += piece;
      d += piece;
      if (w == kWindowSize && !FlushFullWindow(w, k)) {
        result = kInputExhausted;
        goto done;
      }
    } while (length > 0);
  }
  decoder.windowPos = static_cast<uint16_t>(w);
  decoder.bitBuffer = b;
  decoder.bitCount = static_cast<uint16_t>(k);
done:
  SyncInput(in.next);
  return result;
}
