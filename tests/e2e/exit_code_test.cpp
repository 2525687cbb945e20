// The exit code of the real stub, as a deployment script sees it: one run a row,
// worked through the dialogs or started with switches.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kSuccess[] = "message information \"All files have been extracted successful.\"\n";
const char kFailure[] = "message error \"Couldn't get extracted the selected files.\"\n";
const char kHeaderMissing[] = "message warning \"Cannot read archive header\"\n";
const char kMain[] =
    "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown "
    "hint=shown lists=";

ZipEntrySpec WrongCrc(const std::string& name, const std::string& data) {
  ZipEntrySpec entry = Entry(name, data, kDeflated);
  entry.crc = ZipCrc(data) ^ 1u;
  return entry;
}

struct RunCase {
  const char* what;
  std::string sfx;
  const char* steps;
  std::string transcript;  // what the driver records, its last line the exit code
};

TEST(ExitCode, InteractiveRuns) {
  const std::vector<ZipEntrySpec> good = {Entry("a.txt", "alpha\n", kDeflated)};
  const std::vector<ZipEntrySpec> bad = {Entry("a.txt", "alpha\n", kDeflated),
                                         WrongCrc("b.txt", "beta\n")};
  ZipLayout cut = BuildZip({Entry("a.txt", "alpha\n", kDeflated), Entry("lost.txt", "x", kStored)});
  const RunCase runs[] = {
      {"complete", MakeSfx("", good), "start\nwait main\nclick main 1\nmessage\nexit\n",
       std::string(kMain) + "1/0\n" + kSuccess + "exit 0 started=0\n"},
      {"cancel at once", MakeSfx("", good), "start\nwait main\nclick main 2\nexit\n",
       std::string(kMain) + "1/0\nexit 1 started=0\n"},
      {"a failed pass, then Cancel", MakeSfx("", bad),
       "start\nwait main\nclick main 1\nmessage\nsync\nclick main 2\nexit\n",
       std::string(kMain) + "2/0\n" + kFailure + "exit 2 started=0\n"},
      {"damaged archive, then Cancel",
       BuildSfx("", cut.bytes.substr(0, cut.headerOffsets[1]), StubImage()),
       "start\nmessage\nwait main\nclick main 2\nexit\n",
       std::string(kHeaderMissing) + kMain + "1/0\nexit 2 started=0\n"},
  };
  for (const RunCase& run : runs) {
    SCOPED_TRACE(run.what);
    Scenario scenario;
    scenario.sfx = run.sfx;
    scenario.steps = run.steps;
    EXPECT_EQ(RunScenario(scenario).transcript, run.transcript);
  }
}

}  // namespace
