// Reading through the read-ahead buffer: every read and positioning on the file
// opened last for reading answers exactly as the file itself would.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/unit/support/sfx_builder.h"

namespace {

// A file whose every byte tells its position apart from its neighbours'.
std::string PatternBytes(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// The bytes a read of count at position gives on the file itself.
std::string Expected(const std::string& file, int64_t position, int32_t count) {
  if (position >= static_cast<int64_t>(file.size())) return "";
  return file.substr(static_cast<size_t>(position), static_cast<size_t>(count));
}

std::string Read(FileHandle file, int32_t count) {
  std::string out(static_cast<size_t>(count), 0);
  int32_t delivered = ReadFromFile(file, &out[0], count);
  out.resize(static_cast<size_t>(std::max(delivered, 0)));
  return out;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  FileHandle Open(const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    WriteBytes(path, bytes);
    FileHandle file = OpenFileForReading(path.c_str());
    EXPECT_NE(file, kInvalidFile);
    return file;
  }
  TempDir dir;
};

// Small reads, reads across the buffer's end, reads larger than the buffer,
// positions inside, just past and far from what the buffer holds, back and
// forth, past the end of the file: a seeded run of them against the file's
// own bytes.
TEST_F(ReadAheadTest, ReadsAndPositionsAnswerAsTheFileDoes) {
  const std::string bytes = PatternBytes(70000);
  FileHandle file = Open("archive", bytes);
  const std::vector<int32_t> readSizes = {1, 2, 30, 46, 100, 4095, 4096, 4097, 9000, 32768};
  std::mt19937 random(1234);
  int64_t position = 0;
  for (int step = 0; step < 5000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(position));
    if (random() % 3 == 0) {
      int32_t target = 0;
      switch (random() % 4) {
        case 0:
          target = static_cast<int32_t>(position + random() % 200);
          break;  // a short skip
        case 1:
          target = static_cast<int32_t>(std::max<int64_t>(0, position - random() % 200));
          break;
        case 2:
          target = static_cast<int32_t>(random() % bytes.size());
          break;
        default:
          target = static_cast<int32_t>(bytes.size() + random() % 10);
          break;
      }
      ASSERT_EQ(SetFilePosition(file, target), target);
      position = target;
    } else {
      int32_t count = readSizes[random() % readSizes.size()];
      std::string expected = Expected(bytes, position, count);
      ASSERT_EQ(Read(file, count), expected);
      position += static_cast<int64_t>(expected.size());
    }
  }
  EXPECT_TRUE(CloseFileHandle(file));
}

TEST_F(ReadAheadTest, RefusedPositioningLeavesThePositionWhereItWas) {
  const std::string bytes = PatternBytes(10000);
  FileHandle file = Open("archive", bytes);
  EXPECT_EQ(Read(file, 10), bytes.substr(0, 10));
  EXPECT_EQ(SetFilePosition(file, -1), -1);
  EXPECT_EQ(Read(file, 10), bytes.substr(10, 10));
  EXPECT_TRUE(CloseFileHandle(file));
}

// Opening another file takes the buffer over; the first file goes on from the
// first byte it had not delivered, unbuffered.
TEST_F(ReadAheadTest, FileOpenedEarlierGoesOnWhereItsReadsLeftIt) {
  const std::string first = PatternBytes(20000);
  const std::string second(5000, 'b');
  FileHandle a = Open("first", first);
  EXPECT_EQ(Read(a, 10), first.substr(0, 10));
  FileHandle b = Open("second", second);
  EXPECT_EQ(Read(a, 10), first.substr(10, 10));
  EXPECT_EQ(Read(b, 3), "bbb");
  EXPECT_EQ(SetFilePosition(a, 15000), 15000);
  EXPECT_EQ(Read(a, 5), first.substr(15000, 5));
  EXPECT_EQ(Read(b, 5000), second.substr(3));
  EXPECT_TRUE(CloseFileHandle(a));
  EXPECT_TRUE(CloseFileHandle(b));
}

// A handle number used again after a close must not see the closed file's bytes.
TEST_F(ReadAheadTest, ReopenedHandleReadsItsOwnFile) {
  FileHandle a = Open("first", std::string(6000, 'a'));
  EXPECT_EQ(Read(a, 4), "aaaa");
  EXPECT_TRUE(CloseFileHandle(a));
  FileHandle b = Open("second", std::string(6000, 'b'));
  EXPECT_EQ(SetFilePosition(b, 2), 2);
  EXPECT_EQ(Read(b, 4), "bbbb");
  EXPECT_TRUE(CloseFileHandle(b));
}

}  // namespace
