// The built stub: its size, the absence of the local-header signature, and the
// PE facts Windows relies on (PE32 for i386, GUI, imports from three system DLLs).
#include <gtest/gtest.h>
#include <strings.h>

#include <set>
#include <string>
#include <vector>

#include "startup/stub_size.h"
#include "tests/unit/support/sfx_builder.h"

namespace {

#ifdef QP_STUB_EXE

// Bounded little-endian reads; a malformed image fails the test instead of reading past it.
struct Image {
  // ok turns false at the first out-of-range read and stays false, so a test can read a batch of
  // fields and check ok once; refused reads give 0 or an empty string.
  std::string bytes;
  bool ok = true;
  uint32_t U16(size_t at) { return Get(at, 2); }
  uint32_t U32(size_t at) { return Get(at, 4); }
  // The bound is tested as size minus at rather than at plus width, so it cannot wrap; bytes are
  // assembled little-endian from the last one down, so 4C 01 gives 0x014C.
  uint32_t Get(size_t at, int width) {
    if (at > bytes.size() || bytes.size() - at < static_cast<size_t>(width)) {
      ok = false;
      return 0;
    }
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  }
  // A string counts only if a NUL ends it inside the image; a start at or past the end also fails.
  std::string Text(size_t at) {
    if (at >= bytes.size()) {
      ok = false;
      return std::string();
    }
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) {
      ok = false;
      return std::string();
    }
    return bytes.substr(at, end - at);
  }
};

// The four fields a section header gives for mapping RVAs to file offsets.
struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class StubImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty read, such as from a missing file, stops the test at once.
    image.bytes = ReadBytes(QP_STUB_EXE);
    ASSERT_FALSE(image.bytes.empty()) << QP_STUB_EXE;
  }
  Image image;
};

TEST_F(StubImageTest, ExactlyTheStubSizeAndNoLocalHeaderSignature) {
  EXPECT_EQ(image.bytes.size(), static_cast<size_t>(kStubSize));
  EXPECT_EQ(image.bytes.find(std::string("PK\x03\x04", 4)), std::string::npos);
}

TEST_F(StubImageTest, Pe32GuiProgramImportingOnlySystemDlls) {
  ASSERT_EQ(image.bytes.substr(0, 2), "MZ");
  // In the PE format the dword at 0x3C holds the file offset of the PE signature.
  uint32_t pe = image.U32(0x3C);
  ASSERT_EQ(image.bytes.substr(pe, 4), std::string("PE\0\0", 4));
  size_t coff = pe + 4;
  EXPECT_EQ(image.U16(coff), 0x014Cu) << "machine i386";
  uint32_t sectionCount = image.U16(coff + 2);
  // The optional header's size, not a fixed value, locates the section table.
  uint32_t optionalSize = image.U16(coff + 16);
  size_t optional = coff + 20;
  EXPECT_EQ(image.U16(optional), 0x010Bu) << "PE32 optional header";
  EXPECT_EQ(image.U16(optional + 68), 2u) << "subsystem Windows GUI";
  // NumberOfRvaAndSizes sits at 92; the directories follow at 96, 8 bytes each, and the import
  // directory is index 1, so at least 2 must exist.
  uint32_t directoryCount = image.U32(optional + 92);
  ASSERT_GE(directoryCount, 2u);
  uint32_t importRva = image.U32(optional + 96 + 8);
  ASSERT_NE(importRva, 0u) << "an import table";

  std::vector<Section> sections;
  size_t table = optional + optionalSize;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    size_t at = table + 40 * i;
    // From the 40-byte section header: VirtualAddress at 12, VirtualSize at 8, PointerToRawData at
    // 20, SizeOfRawData at 16.
    Section s{image.U32(at + 12), image.U32(at + 8), image.U32(at + 20), image.U32(at + 16)};
    // The padding must not cut into a section.
    EXPECT_LE(static_cast<uint64_t>(s.rawOffset) + s.rawSize, image.bytes.size())
        << "section " << i;
    sections.push_back(s);
  }
  // Catches any out-of-range read among the header and section fields above.
  ASSERT_TRUE(image.ok);
  // Maps an RVA through the section holding it; with VirtualAddress 0x2000 and PointerToRawData
  // 0x600, RVA 0x2010 maps to 0x610.
  auto FileOffset = [&](uint32_t rva) -> size_t {
    for (const Section& s : sections) {
      // The larger of the two sizes counts, so an RVA past the raw data still maps into its
      // section.
      uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
      if (rva >= s.virtualAddress && rva - s.virtualAddress < span) {
        return s.rawOffset + (rva - s.virtualAddress);
      }
    }
    return image.bytes.size();  // outside every section: the bounded reads refuse it
  };

  std::set<std::string> dlls;
  // Import descriptors are 20 bytes each, with the name RVA at offset 12.
  for (size_t descriptor = FileOffset(importRva);; descriptor += 20) {
    uint32_t nameRva = image.U32(descriptor + 12);
    ASSERT_TRUE(image.ok) << "import table runs past the image";
    if (nameRva == 0) break;  // the descriptor of zeros ends the table
    std::string name = image.Text(FileOffset(nameRva));
    ASSERT_TRUE(image.ok) << "DLL name outside the image";
    // Names are upper-cased so their case does not affect the comparison with the allowed set.
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    dlls.insert(name);
    // A set of 16 or more names fails the test at once.
    ASSERT_LT(dlls.size(), 16u);
  }
  const std::set<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "SHELL32.DLL"};
  for (const std::string& dll : dlls) EXPECT_TRUE(allowed.count(dll)) << "imports from " << dll;
  EXPECT_TRUE(dlls.count("KERNEL32.DLL"));
}

// The layout may merge sections to save room, but the image stays movable (its
// relocations present), runs with data execution prevention, and holds no
// section that is both writable and executable.
TEST_F(StubImageTest, MovableWithNoWritableCode) {
  const uint32_t kDynamicBase = 0x0040, kNxCompatible = 0x0100;
  const uint32_t kRelocationsStripped = 0x0001;
  const uint32_t kExecutable = 0x20000000, kWritable = 0x80000000;
  const int kRelocationDirectory = 5;
  uint32_t pe = image.U32(0x3C);
  size_t coff = pe + 4;
  size_t optional = coff + 20;
  // The file characteristics field sits 18 bytes into the COFF header.
  EXPECT_EQ(image.U16(coff + 18) & kRelocationsStripped, 0u);
  // DllCharacteristics sits at 70 in the PE32 optional header.
  uint32_t dllCharacteristics = image.U16(optional + 70);
  EXPECT_EQ(dllCharacteristics & kDynamicBase, kDynamicBase);
  EXPECT_EQ(dllCharacteristics & kNxCompatible, kNxCompatible);
  // Directory 5 holds the base relocations; both its RVA and its size must be nonzero.
  size_t relocations = optional + 96 + 8 * kRelocationDirectory;
  EXPECT_NE(image.U32(relocations), 0u) << "base relocation directory";
  EXPECT_NE(image.U32(relocations + 4), 0u);

  uint32_t sectionCount = image.U16(coff + 2);
  size_t table = optional + image.U16(coff + 16);
  for (uint32_t i = 0; i < sectionCount; ++i) {
    // Characteristics sit at offset 36 of each section header, whose first 8 bytes, the name,
    // label the failure.
    uint32_t characteristics = image.U32(table + 40 * i + 36);
    EXPECT_FALSE((characteristics & kExecutable) && (characteristics & kWritable))
        << "section " << image.bytes.substr(table + 40 * i, 8).c_str();
  }
  EXPECT_TRUE(image.ok);
}

#else

// When the build defines no QP_STUB_EXE, a single skipped test stands in the image tests' place.
TEST(StubImageTest, NeedsTheStub) { GTEST_SKIP() << "built without the stub (QP_WITH_STUB=OFF)"; }

#endif

}  // namespace
