// Setup mode on the real stub: the run command starts in the target folder and
// is waited for, the private folder goes afterwards, and the program's exit code
// is the stub's.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kSuccess[] = "message information \"All files have been extracted successful.\"\n";

// A block with the record of switches that turns setup mode on.
std::string SetupBlock(const std::string& folder, const std::string& command) {
  std::string block = BuildConfigBlock(0x0A, "", folder, command);
  block.replace(0xF8, 8, std::string("QPR\x1A\x01\x00\x00\x00", 8));
  return block;
}

// The files of the archive: the setup program and one more.
std::vector<ZipEntrySpec> SetupFiles() {
  return {Entry("setup.exe", SetupProgram(), kDeflated), Entry("data.txt", "data\n", kDeflated)};
}

// The run's own temporary folder below the scenario's folder, where the private
// folder is made.
const char kTemp[] = "env TMP={work}\\temp\nenv TEMP={work}\\temp\n";

TEST(SetupMode, WaitsForTheProgramInThePrivateFolderRemovesItAndPassesItsCodeOn) {
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "/S" : "the dialog");
    Scenario scenario;
    scenario.sfx =
        MakeSfx(SetupBlock("##", "##setup.exe|" + WorkFolder() + "\\marker.txt a b"), SetupFiles());
    scenario.files = {{"temp/keep.txt", "keep"}};
    scenario.steps = std::string(kTemp) + (unattended ? "args /S\nstart\nexit windowless\n"
                                                      : "start\nwait main\nclick main 1\n"
                                                        "message\nexit\n");
    Outcome outcome = RunScenario(scenario);
    std::string marker = outcome.Read("marker.txt");
    // The program ran in a new folder inside the temporary folder.
    ASSERT_EQ(marker.rfind(WorkFolder() + "\\temp\\", 0), 0u) << marker;
    std::string folder = marker.substr(0, marker.find('\n'));
    EXPECT_EQ(marker, folder + "\na\nb\n");
    std::string tail = (unattended ? "" : kSuccess) + std::string("exit 7 started=1\n");
    ASSERT_GE(outcome.transcript.size(), tail.size()) << outcome.transcript;
    EXPECT_EQ(outcome.transcript.substr(outcome.transcript.size() - tail.size()), tail)
        << outcome.transcript;
    // The folder is gone with everything in it; the temporary folder keeps the rest.
    EXPECT_EQ(outcome.Tree("temp"), std::vector<std::string>{"keep.txt=keep"});
  }
}

// A folder typed by the user is the target: the program runs there, and the
// folder stays with everything extracted; the unused private folder goes.
TEST(SetupMode, AFolderTheUserChoseIsNeverRemoved) {
  Scenario scenario;
  scenario.sfx =
      MakeSfx(SetupBlock("##", "##setup.exe|" + WorkFolder() + "\\marker.txt"), SetupFiles());
  scenario.files = {{"temp/keep.txt", "keep"}};
  scenario.steps = std::string(kTemp) +
                   "start\nwait main\nset main 101 {work}\\chosen\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.Read("marker.txt"), WorkFolder() + "\\chosen\n");
  EXPECT_NE(outcome.transcript.find(std::string(kSuccess) + "exit 7 started=1\n"),
            std::string::npos)
      << outcome.transcript;
  EXPECT_EQ(outcome.Tree("chosen"),
            (std::vector<std::string>{"data.txt=data\n", "setup.exe=" + SetupProgram()}));
  EXPECT_EQ(outcome.Tree("temp"), std::vector<std::string>{"keep.txt=keep"});
}

// A program that cannot be started fails the run: with the dialog the user is
// told, unattended only the exit code says so.
TEST(SetupMode, AProgramThatCannotStartGivesTwo) {
  const std::string folder = WorkFolder() + "\\chosen";
  Scenario scenario;
  scenario.sfx = MakeSfx(SetupBlock(folder, "##missing.exe"), SetupFiles());
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\chosen\" intro=\"\" overwrite=checked filelist=shown "
            "hint=shown lists=2/0\n" +
                std::string(kSuccess) +
                "message error \"Cannot start program {work}\\chosen\\missing.exe\"\n"
                "exit 2 started=0\n");
  EXPECT_TRUE(outcome.Has("chosen/data.txt"));

  scenario.steps = "args /S\nstart\nexit windowless\n";
  outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, "exit 2 started=0\n");
}

}  // namespace
