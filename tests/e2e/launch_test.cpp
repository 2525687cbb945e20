// The launch after extraction, on the real stub: the run command starts an
// extracted program (the marker program, which writes its arguments down).
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kSuccess[] = "message information \"All files have been extracted successful.\"\n";

// The block uses flags 0x0A (overwrite box checked, file list shown), no intro, the default folder
// {work}\out and the given run command.
std::string Block(const std::string& command) {
  return BuildConfigBlock(0x0A, "", WorkFolder() + "\\out", command);
}

// The folder is always {work}\out here, so only the list counts that follow vary between tests.
const char kMain[] =
    "main folder=\"{work}\\out\" intro=\"\" overwrite=checked filelist=shown hint=shown ";

// The folder, with its trailing backslash, replaces each "##": the program becomes
// {work}\out\setup.exe, and the marker writes one argument a line: "--folder", then
// "{work}\out\|second", then "{work}\out\x".
TEST(Launch, StartsTheCommandWithTheFolderInPlaceOfEveryHashPair) {
  Scenario scenario;
  scenario.sfx = MakeSfx(Block("##setup.exe|--folder ##|second ##x"),
                         {Entry("setup.exe", MarkerProgram(), kDeflated),
                          Entry("readme.txt", "read me\n", kDeflated)});
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  // started=1 records that the run command was started after the success message.
  EXPECT_EQ(outcome.transcript,
            std::string(kMain) + "lists=2/0\n" + kSuccess + "exit 0 started=1\n");
  // Everything after the first "|" is the parameters, further "|" included.
  EXPECT_EQ(outcome.Read("out/marker.txt"),
            "--folder\n" + WorkFolder() + "\\out\\|second\n" + WorkFolder() + "\\out\\x\n");
}

// Only readme.txt is deselected, so setup.exe alone is extracted; since every selected entry
// succeeded, the command still starts, and its parameters split at spaces into three lines.
TEST(Launch, StartsTheCommandAfterACompleteExtractionInTheFileList) {
  Scenario scenario;
  scenario.sfx =
      MakeSfx(Block("##setup.exe|from the list"), {Entry("setup.exe", MarkerProgram(), kDeflated),
                                                   Entry("readme.txt", "read me\n", kDeflated)});
  scenario.steps = R"(start
wait main
click main 3
wait filelist
toggle filelist 301 readme.txt
click filelist 1
message
gone filelist
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, std::string(kMain) +
                                    "lists=2/0\n"
                                    "filelist +readme.txt +setup.exe\n" +
                                    kSuccess + "exit 0 started=1\n");
  EXPECT_EQ(outcome.Read("out/marker.txt"), "from\nthe\nlist\n");
  EXPECT_FALSE(outcome.Has("out/readme.txt"));
}

// The fixed CRC 0x12345678 does not match the data, so broken.txt fails while setup.exe is written
// but never started; the dialog returns, and the later Cancel exits with 2.
TEST(Launch, NothingStartsAfterAnIncompleteExtraction) {
  ZipEntrySpec broken = Entry("broken.txt", "these bytes do not match the CRC\n", kDeflated);
  broken.crc = 0x12345678;
  Scenario scenario;
  scenario.sfx = MakeSfx(Block("##setup.exe|--never"),
                         {Entry("setup.exe", MarkerProgram(), kDeflated), broken});
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nsync\nshow main\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            std::string(kMain) + "lists=2/0\n" +
                "message error \"Couldn't get extracted the selected files.\"\n" + kMain +
                "lists=2/0\n"
                "exit 2 started=0\n");
  EXPECT_TRUE(outcome.Has("out/setup.exe"));
  EXPECT_FALSE(outcome.Has("out/marker.txt"));
}

}  // namespace
