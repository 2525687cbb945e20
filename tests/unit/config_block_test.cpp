// The configuration block between the stub and the archive, read as start-up reads it.
#include "startup/config_block.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "startup/image_end.h"
#include "startup/startup.h"
#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

namespace {

// What a test expects of sfxConfig, archiveBase and the three texts.
struct Expected {
  bool fileListEnabled = true;
  bool hideOverwriteOption = false;
  WritePolicy writePolicy = kOverwrite;
  int32_t archiveBase = kStubSize;
  bool hasIntroText = false;
  bool hasDefaultFolder = false;
  bool hasRunCommand = false;
  std::string intro, folder, command;
  uint16_t recordSwitches = 0;
};

// The block with the record of switches written over the end of its filler.
std::string WithRecord(std::string block, uint16_t switches,
                       const std::string& signature = std::string("QPR\x1A", 4)) {
  std::string record = signature;
  record += static_cast<char>(switches & 0xFF);
  record += static_cast<char>(switches >> 8);
  record += std::string(2, '\0');
  block.replace(kBlockRecordOffset, record.size(), record);
  return block;
}

class ConfigBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestUi(); }

  // Writes the file, starts up on it and checks what the block gave.
  void Check(const std::string& fileBytes, const Expected& e) {
    std::string path = dir / "sfx.exe";
    WriteBytes(path, fileBytes);
    OpenSfx sfx(path);
    ASSERT_TRUE(sfx.opened);
    EXPECT_EQ(sfxConfig.archiveBase, e.archiveBase);
    EXPECT_EQ(sfxConfig.fileListEnabled, e.fileListEnabled);
    EXPECT_EQ(sfxConfig.hideOverwriteOption, e.hideOverwriteOption);
    EXPECT_EQ(sfxConfig.writePolicy, e.writePolicy);
    EXPECT_EQ(sfxConfig.hasIntroText, e.hasIntroText);
    EXPECT_EQ(sfxConfig.hasDefaultFolder, e.hasDefaultFolder);
    EXPECT_EQ(sfxConfig.hasRunCommand, e.hasRunCommand);
    EXPECT_EQ(std::string(program.introText), e.intro);
    EXPECT_EQ(std::string(program.defaultFolder), e.folder);
    EXPECT_EQ(std::string(program.runCommand), e.command);
    EXPECT_EQ(sfxConfig.recordSwitches, e.recordSwitches);
    EXPECT_TRUE(testUi.messages.empty());
  }

  TempDir dir;
  std::string zip = BuildZip({Entry("a.txt", "alpha", kStored)}).bytes;
};

// The defaults stand whenever there is no block at kStubSize.
TEST_F(ConfigBlockTest, NoBlockKeepsTheDefaults) {
  const std::string cases[] = {
      BuildSfx("", zip),                // the archive right behind the stub
      BuildSfx("", ""),                 // nothing behind the stub
      std::string(kStubSize + 2, '@'),  // fewer than three bytes at kStubSize
      std::string(100, 'x'),            // a file shorter than the stub
      BuildSfx("@qp" + BuildConfigBlock(0x0E, "i", "f", "c").substr(3), zip),  // case matters
      BuildSfx("@Q" + std::string(1, '\0') + BuildConfigBlock(0x0E, "i", "f", "c").substr(3), zip),
      BuildSfx(" @QP" + BuildConfigBlock(0x0E, "i", "f", "c").substr(4), zip),
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(i);
    Check(cases[i], Expected());
  }
}

TEST_F(ConfigBlockTest, FlagsSetTheDialogSwitches) {
  struct Case {
    uint8_t flags;
    bool fileList, hide;
    WritePolicy policy;
  };
  const Case cases[] = {
      {0x00, false, false, kSkipExisting},  // nothing set: no file list, box shown unchecked
      {0x02, true, false, kSkipExisting},
      {0x04, false, true, kSkipExisting},
      {0x08, false, false, kOverwrite},  // bits 3-4 = 1: box checked
      {0x10, false, false, kSkipExisting},
      {0x18, false, false, kSkipExisting},  // 2 and 3 as 0
      {0x0E, true, true, kOverwrite},
      {0x16, true, true, kSkipExisting},
      // Bit 0 and bits 5-7 change nothing.
      {0x01, false, false, kSkipExisting},
      {0xE0, false, false, kSkipExisting},
      {0xEB, true, false, kOverwrite},
      {0xFF, true, true, kSkipExisting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int{c.flags});
    Expected e;
    e.fileListEnabled = c.fileList;
    e.hideOverwriteOption = c.hide;
    e.writePolicy = c.policy;
    e.archiveBase = kStubSize + kConfigBlockSize;
    Check(BuildSfx(BuildConfigBlock(c.flags, "", "", ""), zip), e);
  }
}

TEST_F(ConfigBlockTest, TextsAreReadBackToBack) {
  // The block of the format's example: 91-byte intro, folder and command.
  std::string intro(91, 'i');
  intro[0] = 'W';
  intro[90] = '!';
  Expected e;
  e.fileListEnabled = false;
  e.hideOverwriteOption = true;
  e.archiveBase = kStubSize + kConfigBlockSize;
  e.hasIntroText = e.hasDefaultFolder = e.hasRunCommand = true;
  e.intro = intro;
  e.folder = "C:\\WINDOWS\\TEMP";
  e.command = "##setup.exe";
  Check(BuildSfx(BuildConfigBlock(0x0D, intro, e.folder, e.command), zip), e);
}

TEST_F(ConfigBlockTest, LengthsZeroAndFull) {
  Expected e;
  e.fileListEnabled = true;
  e.writePolicy = kSkipExisting;
  e.archiveBase = kStubSize + kConfigBlockSize;
  Check(BuildSfx(BuildConfigBlock(0x02, "", "", ""), zip), e);

  // Texts that fill the block to its last byte are read whole.
  e.hasIntroText = e.hasDefaultFolder = e.hasRunCommand = true;
  e.intro = std::string(100, 'I');
  e.folder = std::string(100, 'F');
  e.command = "##" + std::string(47, 'C');
  Check(BuildSfx(BuildConfigBlock(0x02, e.intro, e.folder, e.command), zip), e);
}

// Lengths that add up to more than the block holds: each text ends with the
// block, nothing behind it (the archive) is read as text, a command cut short is
// never started, and the archive still begins behind the block.
TEST_F(ConfigBlockTest, TextsRunningPastTheBlockEndThere) {
  // The block's 249 text bytes, then archive bytes that must not show anywhere.
  std::string texts = std::string(100, 'I') + std::string(100, 'F') + std::string(49, 'C');
  struct Case {
    uint8_t introLength, folderLength, commandLength;
    std::string intro, folder, command;
  };
  const Case cases[] = {
      {255, 255, 255, texts, "", ""},
      {100, 100, 100, texts.substr(0, 100), texts.substr(100, 100), ""},
      {100, 200, 0, texts.substr(0, 100), texts.substr(100), ""},
      {0, 0, 250, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << +c.introLength << " " << +c.folderLength << " " << +c.commandLength);
    std::string block = "@QP";
    block += '\x02';
    block += static_cast<char>(c.introLength);
    block += static_cast<char>(c.folderLength);
    block += static_cast<char>(c.commandLength);
    block += texts;
    Expected e;
    e.writePolicy = kSkipExisting;
    e.archiveBase = kStubSize + kConfigBlockSize;
    e.hasIntroText = !c.intro.empty();
    e.hasDefaultFolder = !c.folder.empty();
    e.hasRunCommand = !c.command.empty();
    e.intro = c.intro;
    e.folder = c.folder;
    e.command = c.command;
    Check(BuildSfx(block, zip), e);
  }
}

// The reader keeps "##" as it stands too: only the stub's start-up turns it into
// a folder (PrepareDefaultFolder), so reading a block never makes one.
TEST_F(ConfigBlockTest, DefaultFolderIsKeptAsRead) {
  const std::string folders[] = {"##", "## ", "##x", "###"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE("folder \"" + folder + "\"");
    Expected e;
    e.archiveBase = kStubSize + kConfigBlockSize;
    e.fileListEnabled = true;
    e.hasDefaultFolder = true;
    e.folder = folder;
    Check(BuildSfx(BuildConfigBlock(0x0A, "", folder, ""), zip), e);
  }
}

// A file that ends inside the block: the bytes it lacks read as zeros, so the
// texts come out shorter, never with the previous file's contents.
TEST_F(ConfigBlockTest, FileEndingInsideTheBlock) {
  // First a full block, so that stale texts would show.
  Expected full;
  full.archiveBase = kStubSize + kConfigBlockSize;
  full.hasIntroText = full.hasDefaultFolder = full.hasRunCommand = true;
  full.intro = "stale intro";
  full.folder = "stale folder";
  full.command = "stale command";
  full.fileListEnabled = true;
  full.writePolicy = kSkipExisting;
  Check(BuildSfx(BuildConfigBlock(0x02, full.intro, full.folder, full.command), zip), full);

  std::string block = BuildConfigBlock(0x0A, "Hello", "C:\\Q", "run");
  struct Case {
    size_t keep;  // bytes of the block the file holds
    uint8_t flags, introLength, folderLength, commandLength;
    std::string intro, folder, command;
  };
  const Case cases[] = {
      {3, 0x00, 0, 0, 0, "", "", ""},
      {4, 0x0A, 0, 0, 0, "", "", ""},
      {6, 0x0A, 5, 4, 0, "", "", ""},
      {7, 0x0A, 5, 4, 3, "", "", ""},
      {9, 0x0A, 5, 4, 3, "He", "", ""},
      {14, 0x0A, 5, 4, 3, "Hello", "C:", ""},
      {18, 0x0A, 5, 4, 3, "Hello", "C:\\Q", "ru"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file ends after " << c.keep << " bytes of the block");
    Expected e;
    e.archiveBase = kStubSize + kConfigBlockSize;
    e.fileListEnabled = (c.flags & 0x02) != 0;
    e.writePolicy = (c.flags & 0x18) == 0x08 ? kOverwrite : kSkipExisting;
    e.hasIntroText = c.introLength > 0;
    e.hasDefaultFolder = c.folderLength > 0;
    e.hasRunCommand = c.commandLength > 0;
    e.intro = c.intro;
    e.folder = c.folder;
    e.command = c.command;
    Check(BuildSfx(block.substr(0, c.keep), ""), e);
  }
}

// The first bytes of a PE image whose sections have the given raw data (file
// offset, size): the DOS header's pointer, the signature, the file header, an
// optional header of its usual size and the section table.
std::string PeHeaders(const std::vector<std::pair<uint32_t, uint32_t>>& sections) {
  const uint32_t pe = 0x80;
  const uint16_t optionalSize = 0xE0;
  std::string headers(kImageHeadersSize, '\0');
  auto put = [&](size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) headers[at + i] = static_cast<char>(value >> (8 * i));
  };
  headers[0] = 'M';
  headers[1] = 'Z';
  put(0x3C, pe, 4);
  put(pe, 0x4550, 4);
  put(pe + 4, 0x14C, 2);
  put(pe + 6, static_cast<uint32_t>(sections.size()), 2);
  put(pe + 20, optionalSize, 2);
  size_t table = pe + 24 + optionalSize;
  for (size_t i = 0; i < sections.size(); ++i) {
    put(table + 40 * i + 16, sections[i].second, 4);
    put(table + 40 * i + 20, sections[i].first, 4);
  }
  return headers;
}

// The block and the archive follow the raw data of the image's last section,
// never before kStubSize.
TEST(ImageEndTest, EndOfTheLastSectionButNeverBeforeTheStubSize) {
  struct Case {
    const char* what;
    std::string headers;
    int32_t end;
  };
  std::string notPe = PeHeaders({{0x400, 0x9000}});
  notPe[0x81] = 'X';
  std::string shortTable = PeHeaders({{0x400, 0x400}, {0x800, 0x9000}});
  const Case cases[] = {
      {"the stock layout, ending before the stub size",
       PeHeaders({{0x400, 0x4C00}, {0x7200, 0x600}}), kStubSize},
      {"a longer image", PeHeaders({{0x400, 0x4C00}, {0x6000, 0x2200}, {0x8200, 0x600}}), 0x8800},
      {"sections out of file order", PeHeaders({{0x8200, 0x600}, {0x400, 0x200}}), 0x8800},
      {"a section whose end wraps around", PeHeaders({{0xFFFFF000, 0x2000}}), kStubSize},
      {"a section beyond any file offset", PeHeaders({{0x7FFFFFFF, 0x2}}), kStubSize},
      {"no PE signature", notPe, kStubSize},
      {"zeros", std::string(kImageHeadersSize, '\0'), kStubSize},
      {"headers cut short", PeHeaders({{0x400, 0x9000}}).substr(0, 0x40), kStubSize},
      {"a section table cut short", shortTable.substr(0, 0x80 + 24 + 0xE0 + 40), kStubSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ImageEndOfHeaders(reinterpret_cast<const uint8_t*>(c.headers.data()),
                                static_cast<int32_t>(c.headers.size())),
              c.end);
  }
}

// Start-up finds the block and the archive behind a longer image, and only there.
TEST_F(ConfigBlockTest, BlockAndArchiveFollowALongerImage) {
  const int32_t imageEnd = 0x8800;
  std::string image = PeHeaders({{0x400, 0x4C00}, {0x6000, 0x2200}, {0x8200, 0x600}});
  image.resize(imageEnd, '\0');
  std::string block = BuildConfigBlock(0x0A, "intro", "C:\\Q", "");
  Expected withBlock;
  withBlock.archiveBase = imageEnd + kConfigBlockSize;
  withBlock.hasIntroText = true;
  withBlock.hasDefaultFolder = true;
  withBlock.intro = "intro";
  withBlock.folder = "C:\\Q";
  Check(image + block + zip, withBlock);
  Expected withoutBlock;
  withoutBlock.archiveBase = imageEnd;
  Check(image + zip, withoutBlock);
  // A block at the stock stub's place lies inside this image: not a block.
  std::string inside = image;
  inside.replace(kStubSize, block.size(), block);
  Check(inside + zip, withoutBlock);
}

// The record at the end of the filler gives its switches only where its
// signature stands and the texts end before it; the flag byte keeps its meaning
// beside it, its unused bits included.
TEST_F(ConfigBlockTest, RecordAtTheEndOfTheFiller) {
  const std::string text241(241, 'x');  // 7 + 241 = 248: the texts end where the record starts
  const std::string text242(242, 'y');  // one byte into the record
  struct Case {
    const char* what;
    std::string block;
    uint16_t switches;
    std::string intro;
  };
  const Case cases[] = {
      {"no record: filler to the end", BuildConfigBlock(0x0A, "i", "", ""), 0, "i"},
      {"setup mode", WithRecord(BuildConfigBlock(0x0A, "i", "", ""), kSetupModeSwitch),
       kSetupModeSwitch, "i"},
      {"both switches", WithRecord(BuildConfigBlock(0x0A, "i", "", ""), 0x0003), 0x0003, "i"},
      {"unknown switches are carried, not acted on",
       WithRecord(BuildConfigBlock(0x0A, "i", "", ""), 0x8004), 0x8004, "i"},
      {"one signature byte off", WithRecord(BuildConfigBlock(0x0A, "i", "", ""), 1, "QPR."), 0,
       "i"},
      {"filler dots where the signature would be",
       WithRecord(BuildConfigBlock(0x0A, "i", "", ""), 1, "...."), 0, "i"},
      {"texts end right before the record", WithRecord(BuildConfigBlock(0x0A, text241, "", ""), 1),
       1, text241},
      {"a text reaching into the record", WithRecord(BuildConfigBlock(0x0A, text242, "", ""), 1), 0,
       text242.substr(0, kBlockRecordOffset - kBlockHeaderSize) +
           std::string("QPR\x1A", 4).substr(0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Expected e;
    e.archiveBase = kStubSize + kConfigBlockSize;
    e.hasIntroText = true;
    e.intro = c.intro;
    e.recordSwitches = c.switches;
    Check(BuildSfx(c.block, zip), e);
  }

  // The flag byte's bits without effect stay without effect when a record stands beside them.
  for (uint8_t flags : {0x00, 0x01, 0x0A, 0xE0, 0xEB, 0xFF}) {
    for (uint16_t switches : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "flags " << int(flags) << ", switches " << switches);
      std::string block = BuildConfigBlock(flags, "", "", "");
      if (switches) block = WithRecord(block, switches);
      Expected e;
      e.archiveBase = kStubSize + kConfigBlockSize;
      e.fileListEnabled = (flags & kFileListFlag) != 0;
      e.hideOverwriteOption = (flags & kHideOverwriteFlag) != 0;
      bool overwrite = (flags & kOverwriteModeMask) == kOverwriteFlag;
      e.writePolicy = overwrite ? kOverwrite : kSkipExisting;
      e.recordSwitches = switches;
      Check(BuildSfx(block, zip), e);
    }
  }

  // A file that ends inside the record has none.
  std::string block = WithRecord(BuildConfigBlock(0x0A, "i", "", ""), 1);
  Expected cut;
  cut.archiveBase = kStubSize + kConfigBlockSize;
  cut.hasIntroText = true;
  cut.intro = "i";
  Check(BuildSfx(block.substr(0, kBlockRecordOffset + kBlockRecordSize - 1), ""), cut);
}

}  // namespace
