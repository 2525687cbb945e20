// The main dialog of the real stub: what each configuration shows, Extract of
// everything, the overwrite check box and its policy, the folder.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kSuccess[] = "message information \"All files have been extracted successful.\"\n";
const char kExitClean[] = "exit 0 started=0\n";
const char kExitCancelled[] = "exit 1 started=0\n";

// One deflated file at the top and one stored file in a subfolder, so the expected trees show the
// folder line "b/".
const std::vector<ZipEntrySpec> kTwoFiles = {Entry("a.txt", "alpha\n", kDeflated),
                                             Entry("b/c.txt", "gamma gamma gamma\n", kStored)};

// With no block the folder is the current folder, the box is checked, the file list button is
// shown, and both entries are listed in the first list only.
TEST(MainDialog, WithoutBlockOffersEverythingAndExtractsAllIntoTheCurrentFolder) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kTwoFiles);
  scenario.steps = R"(start
wait main
click main 1
message
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown hint=shown "
            "lists=2/0\n" +
                std::string(kSuccess) + kExitClean);
  EXPECT_EQ(outcome.Tree("cwd"),
            (std::vector<std::string>{"a.txt=alpha\n", "b/", "b/c.txt=gamma gamma gamma\n"}));
}

// Each configuration's dialog, and whether an existing file is then replaced.
struct FlagsCase {
  // The block's flag byte; (flags & 0x18) == 0x08 gives a checked box that replaces existing
  // files.
  uint8_t flags;
  const char* shown;  // the main line after the folder and intro
  // Whether the a.txt already present with "old" is replaced; b/c.txt does not exist beforehand,
  // so it is written in every case.
  bool replaces;
};

class MainDialogFlags : public testing::TestWithParam<FlagsCase> {};

// The extraction runs without touching the box, so the recorded check state and the resulting
// a.txt both show the policy chosen by the flags alone.
TEST_P(MainDialogFlags, ShowsTheBoxAndAppliesItsPolicy) {
  const FlagsCase& c = GetParam();
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(c.flags, "", "", ""), kTwoFiles);
  scenario.files = {{"cwd/a.txt", "old"}};
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, "main folder=\"{work}\\cwd\" intro=\"\" " + std::string(c.shown) +
                                    "\n" + kSuccess + kExitClean);
  EXPECT_EQ(outcome.Read("cwd/a.txt"), c.replaces ? "alpha\n" : "old");
  EXPECT_EQ(outcome.Read("cwd/b/c.txt"), "gamma gamma gamma\n");
}

// For example, 0xEB sets bits 0, 1, 3, 5, 6 and 7: bit 1 and bit 3 with bit 4 clear, as in 0x0A,
// so it behaves like 0x0A.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainDialogFlags,
    testing::Values(
        // Bit 1 clear: no FileList button, no hint, the archive listed into both lists.
        FlagsCase{0x00, "overwrite=unchecked filelist=hidden hint=hidden lists=2/2", false},
        FlagsCase{0x08, "overwrite=checked filelist=hidden hint=hidden lists=2/2", true},
        FlagsCase{0x18, "overwrite=unchecked filelist=hidden hint=hidden lists=2/2", false},
        FlagsCase{0x0A, "overwrite=checked filelist=shown hint=shown lists=2/0", true},
        FlagsCase{0x12, "overwrite=unchecked filelist=shown hint=shown lists=2/0", false},
        // Bits 0 and 5 to 7 change nothing.
        FlagsCase{0xEB, "overwrite=checked filelist=shown hint=shown lists=2/0", true},
        // Bit 2 removes the box and keeps the policy of bits 3 and 4.
        FlagsCase{0x06, "overwrite=absent filelist=shown hint=shown lists=2/0", false},
        FlagsCase{0x0E, "overwrite=absent filelist=shown hint=shown lists=2/0", true},
        FlagsCase{0x1E, "overwrite=absent filelist=shown hint=shown lists=2/0", false}),
    [](const testing::TestParamInfo<FlagsCase>& info) {
      char name[16];
      // "Flags" plus two hex digits, e.g. "FlagsEB", fits in the buffer and gives each case a
      // distinct name, since every flag byte in the list differs.
      std::snprintf(name, sizeof name, "Flags%02X", info.param.flags);
      return std::string(name);
    });

// The check mark and the policy agree before and after any number of clicks.
struct ClicksCase {
  uint8_t flags;
  // Clicks on control 501, the overwrite box; checked is the state expected after them.
  int clicks;
  bool checked;
};

class OverwriteBox : public testing::TestWithParam<ClicksCase> {};

// The first main line records the box as the dialog opens, and the second, taken after "sync",
// records it after the clicks; the replacement of a.txt must agree with the second.
TEST_P(OverwriteBox, CheckedMeansOverwriteAfterEveryClick) {
  const ClicksCase& c = GetParam();
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(c.flags, "", "", ""), kTwoFiles);
  scenario.files = {{"cwd/a.txt", "old"}};
  scenario.steps = "start\nwait main\n";
  for (int i = 0; i < c.clicks; ++i) scenario.steps += "click main 501\n";
  scenario.steps += "sync\nshow main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  // For example, 0x02 & 0x18 is 0, which gives unchecked, while 0x0A & 0x18 is 0x08, which gives
  // checked.
  const char* initial = (c.flags & 0x18) == 0x08 ? "checked" : "unchecked";
  const char* now = c.checked ? "checked" : "unchecked";
  const std::string rest = " filelist=shown hint=shown lists=2/0\n";
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"\" overwrite=" + std::string(initial) + rest +
                "main folder=\"{work}\\cwd\" intro=\"\" overwrite=" + now + rest + kSuccess +
                kExitClean);
  EXPECT_EQ(outcome.Read("cwd/a.txt"), c.checked ? "alpha\n" : "old");
}

// Each click flips the box: checked with one click becomes unchecked, and unchecked with three
// clicks becomes checked.
INSTANTIATE_TEST_SUITE_P(Cases, OverwriteBox,
                         testing::Values(ClicksCase{0x0A, 1, false}, ClicksCase{0x0A, 2, true},
                                         ClicksCase{0x02, 1, true}, ClicksCase{0x02, 2, false},
                                         ClicksCase{0x02, 3, true}),
                         [](const testing::TestParamInfo<ClicksCase>& info) {
                           // Only 0x0A and 0x02 appear here, so the names, e.g.
                           // "UncheckedThen3Clicks", are distinct.
                           return std::string(info.param.flags == 0x0A ? "Checked" : "Unchecked") +
                                  "Then" + std::to_string(info.param.clicks) + "Clicks";
                         });

// The transcript escapes the intro's quotes as \" and its CR LF as \r\n; the nested default folder
// deep\out is made, and nothing goes into cwd.
TEST(MainDialog, ShowsTheIntroTextAndTheDefaultFolderAndExtractsThere) {
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(0x0A, "Welcome to the \"test\" setup.\r\nSecond line.",
                                          WorkFolder() + "\\deep\\out", ""),
                         kTwoFiles);
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\deep\\out\" intro=\"Welcome to the \\\"test\\\" "
            "setup.\\r\\nSecond line.\" overwrite=checked filelist=shown hint=shown lists=2/0\n" +
                std::string(kSuccess) + kExitClean);
  EXPECT_EQ(outcome.Tree("deep/out"),
            (std::vector<std::string>{"a.txt=alpha\n", "b/", "b/c.txt=gamma gamma gamma\n"}));
  EXPECT_TRUE(outcome.Tree("cwd").empty());
}

// "set main 101" with no text empties the folder edit; "message keep" leaves the success box open,
// so "show main" records the edit now showing cwd before "click message 1" closes the box; the
// three tree entries are a.txt, b/ and b/c.txt.
TEST(MainDialog, EmptyFolderEditAtExtractUsesAndShowsTheCurrentFolder) {
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(0x0A, "", WorkFolder() + "\\elsewhere", ""), kTwoFiles);
  scenario.steps = R"(start
wait main
set main 101
click main 1
message keep
show main
click message 1
exit
)";
  Outcome outcome = RunScenario(scenario);
  const std::string rest = "\" intro=\"\" overwrite=checked filelist=shown hint=shown lists=2/0\n";
  EXPECT_EQ(outcome.transcript, "main folder=\"{work}\\elsewhere" + rest + kSuccess +
                                    "main folder=\"{work}\\cwd" + rest + kExitClean);
  EXPECT_EQ(outcome.Tree("cwd").size(), 3u);
}

TEST(MainDialog, BrowseCancelledKeepsTheFolderAndConfirmedShowsTheChosenOne) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kTwoFiles);
  // Confirmed as it opens, the browser gives the folder it starts on (Wine's desktop).
  scenario.steps = R"(start
wait main
click main 775
wait browse
click browse 2
gone browse
show main
click main 775
wait browse
click browse 1
gone browse
show main
click main 2
exit
)";
  Outcome outcome = RunScenario(scenario);
  const std::string rest = "\" intro=\"\" overwrite=checked filelist=shown hint=shown lists=2/0\n";
  const std::string cwd = "main folder=\"{work}\\cwd" + rest;
  const std::string browse = "browse caption=\"Browse for Folder\"\n";
  const std::string head = cwd + browse + cwd + browse + "main folder=\"C:\\users\\";
  // ASSERT stops the test here, so a wrong start is not also reported as a missing ending.
  ASSERT_EQ(outcome.transcript.substr(0, head.size()), head);
  EXPECT_NE(outcome.transcript.find("\\Desktop" + rest + kExitCancelled), std::string::npos)
      << outcome.transcript;
  EXPECT_TRUE(outcome.Tree("cwd").empty());
}

// Cancel before any extraction gives exit code 1 and leaves cwd empty.
TEST(MainDialog, CancelEndsWithoutExtracting) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kTwoFiles);
  scenario.steps = "start\nwait main\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown hint=shown "
            "lists=2/0\n" +
                std::string(kExitCancelled));
  EXPECT_TRUE(outcome.Tree("cwd").empty());
}

}  // namespace
