// The default folder "##": the stub's start-up makes a folder of the run's own
// inside the temporary folder, and its shutdown removes it when nothing went in.
#include "startup/private_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "platform/user_side.h"
#include "startup/startup.h"
#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestUi();
    const char* old = getenv("TMPDIR");
    hadTmpdir = old != nullptr;
    if (hadTmpdir) oldTmpdir = old;
    fs::create_directories(temp);
    setenv("TMPDIR", temp.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmpdir) {
      setenv("TMPDIR", oldTmpdir.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // An SFX file whose block names folder as its default folder.
  std::string SfxWithFolder(const std::string& folder) {
    std::string path = dir / "sfx.exe";
    WriteBytes(path, BuildSfx(BuildConfigBlock(0x0A, "", folder, ""),
                              BuildZip({Entry("a.txt", "alpha", kStored)}).bytes));
    return path;
  }
  // What the temporary folder holds at its own level: "name/" for a folder.
  std::vector<std::string> TempListing() {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(temp)) {
      names.push_back(item.path().filename().string() + (item.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  std::string temp = dir / "temp";
  bool hadTmpdir = false;
  std::string oldTmpdir;
};

// Each run gets a new, empty folder directly inside the temporary folder, shown
// with a trailing backslash like the temporary folder itself; nothing else is
// left at that level.
TEST_F(PrivateFolderTest, EachRunMakesANewEmptyFolderInTheTemporaryFolder) {
  std::string sfx = SfxWithFolder("##");
  std::string first, second;
  {
    OpenSfx open(sfx);
    ASSERT_TRUE(open.opened);
    PrepareDefaultFolder();
    first = program.defaultFolder;
    ASSERT_EQ(first.back(), '\\') << first;
    first.pop_back();
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(temp)) << first;
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(first));
    // Something extracted keeps the folder at shutdown.
    WriteBytes(first + "/setup.exe", "MZ");
  }
  {
    OpenSfx open(sfx);
    PrepareDefaultFolder();
    second = program.defaultFolder;
    second.pop_back();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_empty(second));
  }
  // Shutdown removed the second folder, which stayed empty, and kept the first.
  EXPECT_EQ(TempListing(), std::vector<std::string>{fs::path(first).filename().string() + "/"});
  EXPECT_EQ(ReadBytes(first + "/setup.exe"), "MZ");
  EXPECT_TRUE(testUi.messages.empty());
}

// A name someone else took is passed over: the folder made is a new one, and
// what stood there first is left alone.
TEST_F(PrivateFolderTest, NamesTakenMeanwhileArePassedOver) {
  WriteBytes(temp + "/other.tmp", "theirs");
  OpenSfx open(SfxWithFolder("##"));
  posixFaults.foldersTaken = 40;
  EXPECT_TRUE(PrepareDefaultFolder());
  ResetPosixFaults();
  std::string folder = program.defaultFolder;
  folder.pop_back();
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temp));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(TempListing().size(), 2u);
  EXPECT_EQ(ReadBytes(temp + "/other.tmp"), "theirs");
  EXPECT_TRUE(testUi.messages.empty());
}

// Without a folder of its own the run never proposes the shared temporary
// folder: it says so, naming that folder, and leaves the folder field empty.
TEST_F(PrivateFolderTest, NoFolderOfItsOwnLeavesTheFolderEmptyAndSaysSo) {
  std::string missing = dir / "no such folder";
  std::string file = dir / "a file";
  WriteBytes(file, "");
  struct Case {
    const char* what;
    std::string tmpdir;
    int32_t taken;
  };
  const Case cases[] = {
      {"temporary folder missing", missing, 0},
      {"temporary folder is a file", file, 0},
      {"every name taken", temp, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetTestUi();
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    OpenSfx open(SfxWithFolder("##"));
    posixFaults.foldersTaken = c.taken;
    EXPECT_FALSE(PrepareDefaultFolder());
    ResetPosixFaults();
    EXPECT_EQ(std::string(program.defaultFolder), "");
    EXPECT_EQ(
        testUi.messages,
        (std::vector<RecordedMessage>{{"Error in directory " + c.tmpdir + "/", kIconWarning}}));
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(TempListing().empty());
}

// Only the exact text "##" asks for a private folder; the others stay as read
// and nothing is made.
TEST_F(PrivateFolderTest, OtherDefaultFoldersStayAsTheyAre) {
  const std::string folders[] = {"## ", " ##", "##x", "#", "###", "##\\sub", "C:\\Apps"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE("folder \"" + folder + "\"");
    OpenSfx open(SfxWithFolder(folder));
    EXPECT_TRUE(PrepareDefaultFolder());
    EXPECT_EQ(std::string(program.defaultFolder), folder);
  }
  // No block at all: no default folder either.
  std::string plain = dir / "plain.exe";
  WriteBytes(plain, BuildSfx("", BuildZip({Entry("a.txt", "alpha", kStored)}).bytes));
  OpenSfx open(plain);
  PrepareDefaultFolder();
  EXPECT_EQ(std::string(program.defaultFolder), "");
  EXPECT_TRUE(TempListing().empty());
}

}  // namespace
