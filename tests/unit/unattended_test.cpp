// The command line of the stub and the unattended run it starts: which switches
// are read, and what a run without dialog extracts, where, and when it fails.
#include "startup/unattended.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "archive/walk.h"
#include "platform/posix/posix_host.h"
#include "startup/command_line.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

namespace {

TEST(CommandLine, ReadsTheSwitchesAndNothingElse) {
  struct Case {
    const char* line;
    bool unattended, usage, misunderstood;
    const char* folder;  // null: no /D=
  };
  const Case cases[] = {
      {"setup.exe", false, false, false, nullptr},
      {"\"C:\\My Downloads\\setup.exe\"   ", false, false, false, nullptr},
      {"\"C:\\My Downloads\\setup.exe\"/S", true, false, false, nullptr},
      {"setup.exe /S", true, false, false, nullptr},
      {"setup.exe -s", true, false, false, nullptr},
      {"setup.exe /?", false, true, false, nullptr},
      {"setup.exe -? /s", true, true, false, nullptr},
      {"setup.exe /S /D=C:\\some folder with spaces  ", true, false, false,
       "C:\\some folder with spaces"},
      {"setup.exe /d=C:\\x /S", false, false, false, "C:\\x /S"},
      {"setup.exe\t-D=rel\\out", false, false, false, "rel\\out"},
      {"setup.exe /D=", false, false, true, ""},
      {"setup.exe /D=  ", false, false, true, ""},
      {"setup.exe /SILENT", false, false, true, nullptr},
      {"setup.exe S", false, false, true, nullptr},
      {"setup.exe /S extra", true, false, true, nullptr},
      {"setup.exe /", false, false, true, nullptr},
      {"setup.exe /D", false, false, true, nullptr},
      {"setup.exe \"/S\"", false, false, true, nullptr},
      {"\"unclosed quote /S", false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReadCommandLine(c.line);
    EXPECT_EQ(invocation.unattended, c.unattended);
    EXPECT_EQ(invocation.usageWanted, c.usage);
    EXPECT_EQ(invocation.misunderstood, c.misunderstood);
    EXPECT_EQ(invocation.folder != nullptr, c.folder != nullptr);
    if (c.folder && invocation.folder) {
      EXPECT_EQ(std::string(invocation.folder, invocation.folderLength), c.folder);
    }
  }
  // A folder longer than the default folder's buffer is not understood.
  std::string longest = "x.exe /D=" + std::string(kTextBufferSize - 1, 'f');
  ReadCommandLine(longest.c_str());
  EXPECT_FALSE(invocation.misunderstood);
  longest += "f";
  ReadCommandLine(longest.c_str());
  EXPECT_TRUE(invocation.misunderstood);
}

// The README's tables of switches and exit codes are the text of the /? box: each
// row "| `KEY` | MEANING |" (or "| KEY | MEANING |") is a line "KEY<tab>MEANING",
// and the box has no other such line.
TEST(CommandLine, ReadmeTablesAreTheUsageBox) {
  std::string readme = ReadBytes(std::string(QP_SOURCE_DIR) + "/README.md");
  size_t section = readme.find("## Running an SFX file from a script");
  ASSERT_NE(section, std::string::npos);
  size_t end = readme.find("\n## ", section + 1);
  std::istringstream lines(readme.substr(section, end - section));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0 || line.rfind("|---", 0) == 0) continue;
    size_t bar = line.find(" | ");
    std::string key = line.substr(2, bar - 2);
    std::string meaning = line.substr(bar + 3, line.size() - bar - 5);
    if (key == "switch" || key == "exit code") continue;
    if (key.size() > 2 && key.front() == '`') key = key.substr(1, key.size() - 2);
    rows.push_back(key + "\t" + meaning);
  }
  std::vector<std::string> boxRows;
  std::istringstream box(kUsageText);
  for (std::string line; std::getline(box, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\t') != std::string::npos) boxRows.push_back(line);
  }
  EXPECT_EQ(rows, boxRows);
  EXPECT_EQ(rows.size(), 6u);
}

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestUi();
    StartExtraction();
    RunCommand("mkdir -p '" + out + "'");
  }
  void TearDown() override {
    sfx.reset();
    EndExtraction();
  }

  // Opens an SFX file of the block and entries and reads the command line, as
  // start-up does.
  void Open(const std::string& block, const std::vector<ZipEntrySpec>& entries,
            const std::string& commandLine) {
    sfx.reset();
    WriteBytes(dir / "test.exe", BuildSfx(block, BuildZip(entries).bytes));
    sfx = std::make_unique<OpenSfx>(dir / "test.exe");
    ASSERT_TRUE(sfx->opened);
    ReadCommandLine(commandLine.c_str());
    TakeFolderSwitch();
  }

  TempDir dir;
  std::string out = dir / "out";
  DialogLists host;
  std::unique_ptr<OpenSfx> sfx;
};

// Every entry is extracted into the default folder, or the /D= folder, with the
// block's overwrite policy; nothing is prompted for.
TEST_F(UnattendedTest, ExtractsEverythingIntoTheDefaultOrTheGivenFolder) {
  const std::vector<ZipEntrySpec> entries = {Entry("a.txt", "alpha", kDeflated),
                                             Entry("d/b.txt", "beta", kStored)};
  Open(BuildConfigBlock(0x0A, "", out + "\\", ""), entries, "x.exe /S");
  EXPECT_TRUE(ExtractUnattended(&host));
  EXPECT_EQ(ReadBytes(out + "/a.txt"), "alpha");
  EXPECT_EQ(ReadBytes(out + "/d/b.txt"), "beta");

  std::string given = dir / "given folder";
  Open(BuildConfigBlock(0x0A, "", out, ""), entries, "x.exe /S /D=" + given);
  EXPECT_TRUE(ExtractUnattended(&host));
  EXPECT_EQ(ReadBytes(given + "/d/b.txt"), "beta");

  // Bits 3-4 other than 1: existing files are skipped, as the unchecked box skips them.
  WriteBytes(out + "/a.txt", "kept");
  Open(BuildConfigBlock(0x12, "", out, ""), entries, "x.exe /S");
  EXPECT_TRUE(ExtractUnattended(&host));
  EXPECT_EQ(ReadBytes(out + "/a.txt"), "kept");
  Open(BuildConfigBlock(0x0A, "", out, ""), entries, "x.exe /S");
  EXPECT_TRUE(ExtractUnattended(&host));
  EXPECT_EQ(ReadBytes(out + "/a.txt"), "alpha");
  EXPECT_EQ(testUi.passwordPrompts, 0);
}

TEST_F(UnattendedTest, FailsWithoutPromptOrWhenTheFolderCannotServe) {
  ZipEntrySpec locked = Entry("locked.txt", "secret", kDeflated);
  locked.password = "pw";
  ZipEntrySpec broken = Entry("broken.txt", "bytes", kStored);
  broken.crc = ZipCrc("bytes") ^ 1u;
  struct Case {
    const char* what;
    std::string folder;
    ZipEntrySpec entry;
    std::string commandLine;
  };
  const Case cases[] = {
      {"an entry that needs a password", out, locked, "x.exe /S"},
      {"an entry that fails", out, broken, "x.exe /S"},
      {"a /D= folder too long even in its short form", out, Entry("a.txt", "a", kStored),
       "x.exe /S /D=/" + std::string(258, 'f')},
      // Start-up was not asked to make the folder: the mark stands in its place.
      {"a private folder that could not be made", "##", Entry("a.txt", "a", kStored), "x.exe /S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(BuildConfigBlock(0x0A, "", c.folder, ""), {c.entry}, c.commandLine);
    EXPECT_FALSE(ExtractUnattended(&host));
    EXPECT_EQ(ExitCodeWithoutExtraction(), kSfxExitFailed);
    EXPECT_EQ(testUi.passwordPrompts, 0);
  }
}

}  // namespace
