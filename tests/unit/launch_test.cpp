// The run command after a complete extraction: the "|" split, the "##"
// placeholder for the target folder, and when the command is started.
#include "startup/launch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "archive/walk.h"
#include "platform/memory.h"
#include "platform/user_side.h"
#include "resources/resource_ids.h"
#include "startup/config_block.h"
#include "startup/private_folder.h"
#include "startup/startup.h"
#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

namespace {

// Fixture for the run command: SetUp resets the test UI, starts an extraction, allocates the
// shared buffers and switches the run command on; TearDown undoes the last two steps in reverse
// order.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestUi();
    StartExtraction();
    AllocateSharedBuffers();
    sfxConfig.hasRunCommand = true;
  }
  void TearDown() override {
    FreeSharedBuffers();
    EndExtraction();
  }

  // The asserts keep both strcpy calls inside their buffers. The command must leave room for its
  // terminator, and the folder may have at most 255 characters.
  void Set(const std::string& command, const std::string& folder) {
    ASSERT_LT(command.size(), kTextBufferSize);
    ASSERT_LE(folder.size(), 255u);
    strcpy(program.runCommand, command.c_str());
    strcpy(extraction.targetFolder, folder.c_str());
  }
  // The expanded text is copied into a std::string before ReleaseMemory frees it, so the result
  // outlives the buffer.
  std::string Part(int32_t which) {
    char* text = ExpandCommandPart(which);
    std::string part = text;
    ReleaseMemory(text);
    return part;
  }
};

TEST_F(LaunchTest, SplitsAtTheFirstBarAndReplacesEveryPlaceholder) {
  struct Case {
    const char* command;
    const char* folder;
    const char* program;
    const char* parameters;
  };
  // Each "##" becomes the folder plus one backslash. For example, "##a##b" with folder "F" gives
  // "F\aF\b". A lone '#' is kept as it is, and only the first '|' splits the command.
  const Case cases[] = {
      {"##setup.exe", "C:\\WINDOWS\\TEMP", "C:\\WINDOWS\\TEMP\\setup.exe", ""},
      {"setup.exe", "C:\\t", "setup.exe", ""},
      {"|only parameters", "C:\\t", "", "only parameters"},
      {"prog|a|b", "C:\\t", "prog", "a|b"},
      {"##bin\\run.exe|/in ## /log ##log.txt", "D:\\x", "D:\\x\\bin\\run.exe",
       "/in D:\\x\\ /log D:\\x\\log.txt"},
      {"##a##b", "F", "F\\aF\\b", ""},
      {"###", "F", "F\\#", ""},
      {"#|#", "F", "#", "#"},
      {"##x", "C:\\dir\\", "C:\\dir\\x", ""},                 // no second backslash
      {"##x", "", "\\x", ""},                                 // an empty folder becomes "\"
      {"##x|##y", "C:\\a##b", "C:\\a##b\\x", "C:\\a##b\\y"},  // the folder is not searched again
      {"", "C:\\t", "", ""},
  };
  // SCOPED_TRACE names the command, because all cases share one test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Set(c.command, c.folder);
    EXPECT_EQ(Part(kCommandProgram), c.program);
    EXPECT_EQ(Part(kCommandParameters), c.parameters);
  }
}

// The folder has 1 + 254 = 255 characters. The expansion appends its backslash to targetFolder
// itself, making 256 characters, and with the terminator that needs the 257 that kTargetFolderSize
// must allow.
TEST_F(LaunchTest, FolderOf255CharactersGainsItsBackslashInsideTheBuffer) {
  std::string folder = "/" + std::string(254, 'f');
  Set("##go|##", folder);
  EXPECT_EQ(Part(kCommandProgram), folder + "\\go");
  EXPECT_EQ(Part(kCommandParameters), folder + "\\");
  EXPECT_EQ(strlen(extraction.targetFolder), 256u);
  EXPECT_LE(257, kTargetFolderSize);
}

// With hasRunCommand off, the call reports completion and starts nothing.
TEST_F(LaunchTest, StartsTheRunCommandWithoutWaitingWhenThereIsOne) {
  Set("##setup.exe|/quiet", "C:\\t");
  sfxConfig.hasRunCommand = false;
  EXPECT_EQ(LaunchAfterExtraction(), kSfxExitCompleted);
  EXPECT_TRUE(testUi.launches.empty());
  sfxConfig.hasRunCommand = true;
  // Outside setup mode nothing is waited for, and nothing of the outcome counts.
  testUi.startFails = true;
  EXPECT_EQ(LaunchAfterExtraction(), kSfxExitCompleted);
  ASSERT_EQ(testUi.launches.size(), 1u);
  EXPECT_EQ(testUi.launches[0].program, "C:\\t\\setup.exe");
  EXPECT_EQ(testUi.launches[0].parameters, "/quiet");
  EXPECT_EQ(testUi.launches[0].folder, "");
  EXPECT_TRUE(testUi.messages.empty());
}

// Setup mode: the program runs in the target folder and is waited for; its exit
// code is the run's; the private folder goes afterwards with all it holds (a
// link inside removed, not followed), but only when it was the target.
class SetupModeTest : public LaunchTest {
 protected:
  // The setup-mode switch is on. TMPDIR points at the temporary folder before PrepareDefaultFolder
  // resolves the "##" default folder. privateFolder ends in a separator, which is dropped for the
  // shell commands that plant a file and a symlink to the outside folder.
  void SetUp() override {
    LaunchTest::SetUp();
    sfxConfig.recordSwitches = kSetupModeSwitch;
    outside = dir / "outside";
    RunCommand("mkdir -p '" + outside + "' && echo keep >'" + outside + "/kept.txt'");
    setenv("TMPDIR", dir.path.c_str(), 1);
    sfxConfig.hasDefaultFolder = true;
    strcpy(program.defaultFolder, "##");
    PrepareDefaultFolder();
    privateFolder = program.defaultFolder;
    std::string posix = privateFolder.substr(0, privateFolder.size() - 1);
    RunCommand("mkdir -p '" + posix + "/sub' && echo x >'" + posix + "/sub/setup.dat' && ln -s '" +
               outside + "' '" + posix + "/link'");
  }
  // The private folder is released while TMPDIR still names the temporary folder.
  void TearDown() override {
    ReleasePrivateFolder();
    unsetenv("TMPDIR");
    sfxConfig.recordSwitches = 0;
    LaunchTest::TearDown();
  }
  // This checks the planted file rather than the folder itself.
  bool PrivateFolderExists() {
    return FileExists(privateFolder.substr(0, privateFolder.size() - 1) + "/sub/setup.dat");
  }

  TempDir dir;
  std::string outside;
  std::string privateFolder;
};

// onWaitForProgram runs during the wait and records that the private folder still exists then.
// Exit code 7 becomes the run's result, and kept.txt survives, so the symlink was removed without
// being followed.
TEST_F(SetupModeTest, WaitsPassesTheExitCodeOnAndRemovesThePrivateFolder) {
  Set("##setup.exe|/quiet", privateFolder.substr(0, privateFolder.size() - 1));
  testUi.startedExitCode = 7;
  bool existedWhileWaiting = false;
  testUi.onWaitForProgram = [&] { existedWhileWaiting = PrivateFolderExists(); };
  EXPECT_EQ(LaunchAfterExtraction(), 7u);
  ASSERT_EQ(testUi.launches.size(), 1u);
  EXPECT_EQ(testUi.launches[0].folder, privateFolder);
  EXPECT_EQ(testUi.launches[0].program, privateFolder + "setup.exe");
  EXPECT_TRUE(existedWhileWaiting);
  EXPECT_FALSE(FileExists(privateFolder.substr(0, privateFolder.size() - 1)));
  EXPECT_EQ(ReadBytes(outside + "/kept.txt"), "keep\n");
  EXPECT_TRUE(testUi.messages.empty());
}

// If the program cannot start, the run fails and shows one error naming the full program path, and
// the private folder is removed all the same.
TEST_F(SetupModeTest, AProgramThatCannotStartFailsTheRunAndSaysSo) {
  Set("##missing.exe", privateFolder);
  testUi.startFails = true;
  EXPECT_EQ(LaunchAfterExtraction(), kSfxExitFailed);
  EXPECT_EQ(testUi.messages,
            (std::vector<RecordedMessage>{
                {"Cannot start program " + privateFolder + "missing.exe", kIconError}}));
  EXPECT_FALSE(PrivateFolderExists());
}

// A target other than the private folder is passed with a trailing backslash and its exit code 3
// is returned. The private folder is left in place.
TEST_F(SetupModeTest, AFolderTheUserChoseIsNeverRemoved) {
  Set("##setup.exe", outside);
  testUi.startedExitCode = 3;
  EXPECT_EQ(LaunchAfterExtraction(), 3u);
  EXPECT_EQ(testUi.launches[0].folder, outside + "\\");
  EXPECT_EQ(ReadBytes(outside + "/kept.txt"), "keep\n");
  EXPECT_TRUE(PrivateFolderExists());
}

}  // namespace
