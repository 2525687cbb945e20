// The file list dialog of the real stub: choosing entries, Cancel, retrying what
// failed.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kSuccess[] = "message information \"All files have been extracted successful.\"\n";
const char kFailure[] = "message error \"Couldn't get extracted the selected files.\"\n";
const char kMain[] =
    "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown hint=shown "
    "lists=3/0\n";

// In archive order, which is not the list's.
const std::vector<ZipEntrySpec> kThreeFiles = {Entry("zeta.txt", "zeta\n", kDeflated),
                                               Entry("alpha.txt", "alpha\n", kStored),
                                               Entry("m/beta.txt", "beta\n", kDeflated)};

TEST(FileList, ListsEverythingSortedAndSelectedAndExtractsOnlyWhatStaysSelected) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kThreeFiles);
  scenario.steps = R"(start
wait main
click main 3
wait filelist
toggle filelist 301 zeta.txt
show filelist
click filelist 1
message
gone filelist
gone main
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, std::string(kMain) +
                                    "filelist +alpha.txt +m/beta.txt +zeta.txt\n"
                                    "filelist +alpha.txt +m/beta.txt -zeta.txt\n" +
                                    kSuccess + "exit 0 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"),
            (std::vector<std::string>{"alpha.txt=alpha\n", "m/", "m/beta.txt=beta\n"}));
}

// The list is filled with its redrawing held off; once full it must be drawn.
TEST(FileList, TheFilledListIsDrawn) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kThreeFiles);
  scenario.steps = R"(start
wait main
click main 3
wait filelist
drawn filelist 301
click filelist 2
gone filelist
show main
click main 2
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, std::string(kMain) +
                                    "filelist +alpha.txt +m/beta.txt +zeta.txt\n"
                                    "drawn filelist 301 yes\n" +
                                    kMain + "exit 1 started=0\n");
}

TEST(FileList, CancelReturnsToTheMainDialogAndTheNextListStartsAllSelected) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kThreeFiles);
  scenario.steps = R"(start
wait main
click main 3
wait filelist
toggle filelist 301 alpha.txt
click filelist 2
gone filelist
click main 3
wait filelist
command filelist 2
gone filelist
show main
click main 2
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, std::string(kMain) +
                                    "filelist +alpha.txt +m/beta.txt +zeta.txt\n"
                                    "filelist +alpha.txt +m/beta.txt +zeta.txt\n" +
                                    kMain + "exit 1 started=0\n");
  EXPECT_TRUE(outcome.Tree("cwd").empty());
}

TEST(FileList, NothingSelectedExtractsNothingAndSaysNothing) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", kThreeFiles);
  scenario.steps = R"(start
wait main
click main 3
wait filelist
toggle filelist 301 alpha.txt
toggle filelist 301 m/beta.txt
toggle filelist 301 zeta.txt
click filelist 1
sync
show filelist
click filelist 2
gone filelist
click main 2
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, std::string(kMain) +
                                    "filelist +alpha.txt +m/beta.txt +zeta.txt\n"
                                    "filelist -alpha.txt -m/beta.txt -zeta.txt\n"
                                    "exit 1 started=0\n");
  EXPECT_TRUE(outcome.Tree("cwd").empty());
}

TEST(FileList, PartialFailureKeepsExactlyTheFailedEntriesSelectedAndRetriesOnlyThem) {
  // m/beta.txt cannot be written while a folder of that name stands in its way.
  Scenario scenario;
  scenario.sfx = MakeSfx("", kThreeFiles);
  scenario.files = {{"cwd/m/beta.txt/blocker", ""}};
  scenario.steps = R"(start
wait main
click main 3
wait filelist
click filelist 1
message
message
show filelist
remove {work}\cwd\m\beta.txt\blocker
remove {work}\cwd\m\beta.txt
write {work}\cwd\alpha.txt changed meanwhile
click filelist 1
message
gone filelist
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            std::string(kMain) + "filelist +alpha.txt +m/beta.txt +zeta.txt\n" +
                "message warning \"Cannot open file {work}\\cwd\\m\\beta.txt\"\n" + kFailure +
                "filelist -alpha.txt +m/beta.txt -zeta.txt\n" + kSuccess + "exit 0 started=0\n");
  // The retry wrote only the entry that had failed.
  EXPECT_EQ(outcome.Tree("cwd"),
            (std::vector<std::string>{"alpha.txt=changed meanwhile", "m/", "m/beta.txt=beta\n",
                                      "zeta.txt=zeta\n"}));
}

// The file list extracts into the folder the main dialog's edit shows, taken as
// Extract takes it: a typed folder with its trailing backslash removed, an empty
// edit replaced by the current folder, which the edit then shows.
TEST(FileList, UsesTheFolderTheMainDialogShows) {
  struct Case {
    const char* typed;
    const char* shown;  // the main dialog while the file list is open
    const char* folder;
  };
  const Case cases[] = {
      {"{work}\\typed\\", "{work}\\typed\\", "typed"},
      {"", "{work}\\cwd", "cwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Scenario scenario;
    scenario.sfx = MakeSfx("", kThreeFiles);
    scenario.steps = std::string("start\nwait main\nset main 101 ") + c.typed +
                     "\nclick main 3\nwait filelist\nshow main\nclick filelist 1\nmessage\nexit\n";
    Outcome outcome = RunScenario(scenario);
    EXPECT_EQ(outcome.transcript,
              std::string(kMain) + "filelist +alpha.txt +m/beta.txt +zeta.txt\nmain folder=\"" +
                  c.shown +
                  "\" intro=\"\" overwrite=checked filelist=shown hint=shown lists=3/0\n" +
                  kSuccess + "exit 0 started=0\n");
    EXPECT_EQ(outcome.Tree(c.folder).size(), 4u);
  }
}

}  // namespace
