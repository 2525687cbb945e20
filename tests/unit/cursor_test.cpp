// The archive cursor: local headers read forward from archiveBase by the stepping rule.
#include "archive/cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "tests/unit/support/header_walk.h"
#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

namespace {

std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A field of a packed header as a plain value (a reference to it would be misaligned).
uint32_t Field(uint32_t value) { return value; }

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestUi(); }
  void TearDown() override { EndArchiveCursor(); }

  // Writes the file and walks it; the names found, in order.
  std::vector<WalkedEntry> Walk(const std::string& fileBytes) {
    std::string path = dir / "sfx.exe";
    WriteBytes(path, fileBytes);
    OpenSfx sfx(path);
    EXPECT_TRUE(sfx.opened);
    std::vector<WalkedEntry> entries = WalkLocalHeaders(20);
    EXPECT_EQ(archiveCursor.bytesLeft, 0) << "a refused record leaves nothing to consume";
    return entries;
  }

  static std::vector<std::string> Names(const std::vector<WalkedEntry>& entries) {
    std::vector<std::string> names;
    for (const WalkedEntry& e : entries) names.push_back(e.name);
    return names;
  }

  TempDir dir;
};

// Starting the cursor forms the signature and forgets what an earlier walk
// read; ending it leaves no position for a stale read to start from.
TEST_F(CursorTest, StartAndEndLeaveNothingOfAnEarlierWalk) {
  std::string path = dir / "sfx.exe";
  WriteBytes(path, BuildSfx("", BuildZip({Entry("a", "alpha", kStored)}).bytes));
  OpenSfx sfx(path);
  StartArchiveCursor(kStubSize);
  EXPECT_EQ(archiveCursor.expectedSignature, kLocalHeaderSignature);
  EXPECT_EQ(archiveCursor.archivePos, kStubSize);
  ASSERT_TRUE(ReadLocalHeader());
  EXPECT_EQ(archiveCursor.bytesLeft, 5);
  StartArchiveCursor(kStubSize + 1);
  EXPECT_EQ(archiveCursor.localHeader.signature, 0u);
  EXPECT_EQ(archiveCursor.bytesLeft, 0);
  EndArchiveCursor();
  EXPECT_EQ(archiveCursor.archivePos, -1);
  EXPECT_EQ(archiveCursor.expectedSignature, 0u);
  EXPECT_FALSE(ReadLocalHeader());
}

// Every entry is found where the archive puts it, with the header's fields as
// stored; the position after a header is the entry's name, and the data follows
// the extra field.
TEST_F(CursorTest, FindsEveryEntryBehindNamesExtrasAndDescriptors) {
  std::vector<ZipEntrySpec> specs(6);
  specs[0] = Entry("plain.txt", "first entry", kStored);
  specs[1] = Entry("extra.bin", "data behind an extra field", kStored);
  specs[1].extra = std::string("\x55\x54\x05\x00\x01\x02\x03\x04\x05", 9);
  specs[2] = Entry("one-descriptor", "true sizes, one descriptor behind", kStored);
  specs[2].descriptorsAfter = 1;
  specs[3] = Entry("two-descriptors", "true sizes, two descriptors behind", kStored);
  specs[3].descriptorsAfter = 2;
  specs[3].flags = kDeferredSizesFlag;
  specs[4] = Entry("dir/deflated.txt", TextLikeBytes(3000, 4), kStored);
  specs[4].method = kDeflated;
  specs[5] = Entry("", "", kStored);  // empty name and data: the next record follows the header
  ZipLayout zip = BuildZip(specs);

  for (bool withBlock : {false, true}) {
    SCOPED_TRACE(withBlock ? "with block" : "without block");
    std::string block = withBlock ? BuildConfigBlock(0x0A, "intro", "", "") : "";
    int32_t base = withBlock ? kStubSize + kConfigBlockSize : kStubSize;
    std::string path = dir / "sfx.exe";
    WriteBytes(path, BuildSfx(block, zip.bytes));
    OpenSfx sfx(path);
    ASSERT_TRUE(sfx.opened);
    std::vector<WalkedEntry> entries = WalkLocalHeaders(20);
    ASSERT_EQ(entries.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      SCOPED_TRACE(specs[i].name);
      const WalkedEntry& e = entries[i];
      EXPECT_EQ(e.position, base + static_cast<int32_t>(zip.headerOffsets[i]));
      EXPECT_EQ(e.name, specs[i].name);
      EXPECT_EQ(Field(e.header.method), specs[i].method);
      EXPECT_EQ(Field(e.header.flags), specs[i].flags);
      EXPECT_EQ(Field(e.header.crc32), ZipCrc(specs[i].data));
      EXPECT_EQ(Field(e.header.uncompressedSize), specs[i].data.size());
      EXPECT_EQ(Field(e.header.modTime), specs[i].modTime);
      EXPECT_EQ(Field(e.header.modDate), specs[i].modDate);
      EXPECT_EQ(Field(e.header.extraLength), specs[i].extra.size());
      if (specs[i].method == kStored) {
        std::string data(specs[i].data.size(), '\0');
        SeekArchive(e.dataPosition(), 0);
        ReadFromFile(program.archiveHandle, &data[0], static_cast<int32_t>(data.size()));
        EXPECT_EQ(data, specs[i].data);
      }
    }
  }
}

// bytesLeft takes the compressed size of an accepted header; archivePos is the
// header's position also after descriptors were skipped to reach it.
TEST_F(CursorTest, AcceptedHeaderSetsBytesLeftAndPosition) {
  std::vector<ZipEntrySpec> specs(2);
  specs[0] = Entry("a", std::string(777, 'a'), kStored);
  specs[0].descriptorsAfter = 2;
  specs[1] = Entry("b", std::string(1234, 'b'), kStored);
  ZipLayout zip = BuildZip(specs);
  std::string path = dir / "sfx.exe";
  WriteBytes(path, BuildSfx("", zip.bytes));
  OpenSfx sfx(path);
  StartArchiveCursor(kStubSize + static_cast<int32_t>(zip.headerOffsets[0]) + 30 + 1 + 777);
  ASSERT_TRUE(ReadLocalHeader());
  EXPECT_EQ(archiveCursor.archivePos, kStubSize + static_cast<int32_t>(zip.headerOffsets[1]));
  EXPECT_EQ(archiveCursor.bytesLeft, 1234);
  char name = 0;
  ReadFromFile(program.archiveHandle, &name, 1);
  EXPECT_EQ(name, 'b');
}

TEST_F(CursorTest, WalkEndsQuietly) {
  ZipEntrySpec streamed = Entry("streamed.txt", TextLikeBytes(500, 2), kStored);
  streamed.streamed = true;  // bit 3, zero sizes in the header, descriptor behind
  ZipEntrySpec plain = Entry("after.txt", "never reached", kStored);
  std::string full =
      BuildZip({Entry("a.txt", "alpha", kStored), Entry("b.txt", "beta", kStored)}, false).bytes;

  // What the record that ended the walk left in localHeader.signature, so that
  // the driver can tell a sound end from damage (kAny: whatever the data holds).
  const uint32_t kAny = 1;
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> names;
    uint32_t lastSignature;
  };
  const Case cases[] = {
      {"end of central directory first", BuildSfx("", BuildZip({}).bytes), {}, kEndRecordSignature},
      {"archiveBase at the end of the file", BuildSfx("", ""), {}, 0},
      {"archiveBase at the end of the file, with block",
       BuildSfx(BuildConfigBlock(0x0A, "", "", ""), ""),
       {},
       0},
      {"archiveBase beyond the end of the file", std::string(1000, 'x'), {}, 0},
      {"cut off before the central directory", BuildSfx("", full), {"a.txt", "b.txt"}, 0},
      {"central directory behind",
       BuildSfx("", BuildZip({plain}).bytes),
       {"after.txt"},
       kCentralHeaderSignature},
      // The step from an entry with zero sizes lands in its data.
      {"bit 3 with zero sizes",
       BuildSfx("", BuildZip({streamed, plain}).bytes),
       {"streamed.txt"},
       kAny},
      // A header cut short is no entry; its fields would be half the previous one's.
      {"cut off inside a header",
       BuildSfx("", full + BuildZip({plain}).bytes.substr(0, 20)),
       {"a.txt", "b.txt"},
       kLocalHeaderSignature},
      {"cut off inside a signature",
       BuildSfx("", full + "PK"),
       {"a.txt", "b.txt"},
       kLocalHeaderSignature & 0xFFFF},
      {"data descriptor at the end of the file",
       BuildSfx("", full + Le32(kDataDescriptorSignature) + "0123"),
       {"a.txt", "b.txt"},
       0},
      // Only the local-header signature counts, not 00 00 00 50.
      {"record 00 00 00 50", BuildSfx("", Le32(0x50000000) + full), {}, 0x50000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(Walk(c.file)), c.names);
    if (c.lastSignature != kAny) {
      EXPECT_EQ(Field(archiveCursor.localHeader.signature), c.lastSignature);
    }
  }
}

// Sizes near 4 GiB must not turn the step into one backwards: the walk would
// then find the same header again and never end.
TEST_F(CursorTest, HugeSizesEndTheWalk) {
  const uint32_t sizes[] = {0xFFFFFFE2u, 0xFFFFFFFFu, 0x80000000u, 0xFFFFFF00u};
  for (uint32_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<ZipEntrySpec> specs(2);
    specs[0] = Entry("", "x", kStored);
    specs[1] = Entry("b", "beta", kStored);
    std::string zip = BuildZip(specs).bytes;
    zip.replace(18, 4, Le32(size));
    EXPECT_EQ(Walk(BuildSfx("", zip)).size(), 1u);
  }
}

// Positions up to 2 GiB - 1 are reached; one byte more is no position at all.
TEST_F(CursorTest, DataAndNextHeaderPositionsStopAt2GiB) {
  struct Case {
    int32_t entryPos;
    uint16_t nameLength;
    uint16_t extraLength;
    uint32_t compressedSize;
    int32_t dataPos;
    int32_t nextPos;
  };
  const int32_t kLast = 0x7FFFFFFF;
  const Case cases[] = {
      {100, 5, 4, 10, 139, 149},
      {kLast - 35, 5, 0, 0, kLast, kLast},
      {kLast - 35, 6, 0, 0, -1, -1},
      {kLast - 30 - 2 * 65535, 65535, 65535, 0, kLast, kLast},
      {0, 5, 0, 0x7FFFFFFFu - 35, 35, kLast},
      {0, 5, 0, 0x80000000u - 35, 35, -1},
      {0, 65535, 65535, 0xFFFFFFFFu, 30 + 2 * 65535, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entryPos);
    archiveCursor.localHeader.nameLength = c.nameLength;
    archiveCursor.localHeader.extraLength = c.extraLength;
    archiveCursor.localHeader.compressedSize = c.compressedSize;
    EXPECT_EQ(EntryDataPosition(c.entryPos), c.dataPos);
    EXPECT_EQ(NextHeaderPosition(c.entryPos), c.nextPos);
  }
}

TEST_F(CursorTest, FailedPositioningReadsNothing) {
  std::string path = dir / "sfx.exe";
  WriteBytes(path, BuildSfx("", BuildZip({Entry("a", "alpha", kStored)}).bytes));
  OpenSfx sfx(path);
  StartArchiveCursor(kStubSize);
  EXPECT_EQ(archiveCursor.archivePos, kStubSize);
  SeekArchive(-1, 0);
  EXPECT_EQ(archiveCursor.archivePos, -1);
  EXPECT_FALSE(ReadLocalHeader());
  EXPECT_EQ(archiveCursor.bytesLeft, 0);
}

}  // namespace
