// The exit code of the real stub, as a deployment script sees it: one run a row,
// worked through the dialogs or started with switches.
#include <gtest/gtest.h>

#include "startup/command_line.h"
#include "tests/e2e/support/scenario.h"

namespace {

// Transcript lines the driver records for the stub's message boxes; each ends in a newline so it
// joins directly with the next recorded line.
const char kSuccess[] = "message information \"All files have been extracted successful.\"\n";
const char kFailure[] = "message error \"Couldn't get extracted the selected files.\"\n";
const char kHeaderMissing[] = "message warning \"Cannot read archive header\"\n";
// The main dialog's description is left open after "lists=" so that each row appends its own
// counts, e.g. "1/0\n" for a one-entry archive or "2/0\n" for two.
const char kMain[] =
    "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown "
    "hint=shown lists=";

// The stored CRC differs from the data's real CRC in its lowest bit, so the entry unpacks but
// fails its check, and the extraction of that entry ends incomplete.
ZipEntrySpec WrongCrc(const std::string& name, const std::string& data) {
  ZipEntrySpec entry = Entry(name, data, kDeflated);
  entry.crc = ZipCrc(data) ^ 1u;
  return entry;
}

// One row of a table-driven test; folder and tree have defaults, so a row that ends after
// transcript expects nothing at all below "cwd".
struct RunCase {
  const char* what;
  std::string sfx;
  std::string steps;
  std::string transcript;  // what the driver records, its last line the exit code
  // The files below the scenario's subfolder afterwards.
  const char* folder = "cwd";
  std::vector<std::string> tree = {};
};

// Each row gets a fresh Scenario, and both the transcript and the resulting tree must match;
// SCOPED_TRACE labels a failure with the row's description, since many rows share one test.
void Check(const RunCase& run) {
  SCOPED_TRACE(run.what);
  Scenario scenario;
  scenario.sfx = run.sfx;
  scenario.steps = run.steps;
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, run.transcript);
  EXPECT_EQ(outcome.Tree(run.folder), run.tree);
}

// The usage box as the driver records it: control characters escaped.
std::string UsageMessage() {
  std::string text = "message information \"";
  // The characters must be escaped exactly as the driver escapes them: CR and LF become "\r" and
  // "\n", a tab becomes "\x09", and every other character is kept, so "a\tb\r\n" becomes
  // a\x09b\r\n.
  for (char c : std::string(kUsageText)) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\x09";
    } else {
      text += c;
    }
  }
  return text + "\"\n";
}

// Interactive exit codes: 0 after a complete extraction, 1 after a Cancel with nothing tried, and
// 2 after a Cancel that follows a failed pass or a damaged archive.
TEST(ExitCode, InteractiveRuns) {
  const std::vector<ZipEntrySpec> good = {Entry("a.txt", "alpha\n", kDeflated)};
  const std::vector<ZipEntrySpec> bad = {Entry("a.txt", "alpha\n", kDeflated),
                                         WrongCrc("b.txt", "beta\n")};
  // Cutting the bytes at the second entry's local header (headerOffsets[1]) leaves only the first
  // entry and no central directory; the stub warns before its dialog, still lists one entry, and
  // the later Cancel gives 2.
  ZipLayout cut = BuildZip({Entry("a.txt", "alpha\n", kDeflated), Entry("lost.txt", "x", kStored)});
  const RunCase runs[] = {
      {"complete",
       MakeSfx("", good),
       "start\nwait main\nclick main 1\nmessage\nexit\n",
       std::string(kMain) + "1/0\n" + kSuccess + "exit 0 started=0\n",
       "cwd",
       {"a.txt=alpha\n"}},
      {"cancel at once", MakeSfx("", good), "start\nwait main\nclick main 2\nexit\n",
       std::string(kMain) + "1/0\nexit 1 started=0\n"},
      {"a failed pass, then Cancel",
       MakeSfx("", bad),
       "start\nwait main\nclick main 1\nmessage\nsync\nclick main 2\nexit\n",
       std::string(kMain) + "2/0\n" + kFailure + "exit 2 started=0\n",
       "cwd",
       {"a.txt=alpha\n"}},
      {"damaged archive, then Cancel",
       BuildSfx("", cut.bytes.substr(0, cut.headerOffsets[1]), StubImage()),
       "start\nmessage\nwait main\nclick main 2\nexit\n",
       std::string(kHeaderMissing) + kMain + "1/0\nexit 2 started=0\n"},
  };
  for (const RunCase& run : runs) Check(run);
}

// Runs with switches. An unattended run shows no window at all: the driver
// records any that shows while it waits for the end.
TEST(ExitCode, RunsWithSwitches) {
  // The stored entry in a subfolder makes the expected trees include the folder line "d/" as well
  // as the files.
  const std::vector<ZipEntrySpec> good = {Entry("a.txt", "alpha\n", kDeflated),
                                          Entry("d/b.txt", "beta\n", kStored)};
  const std::vector<ZipEntrySpec> bad = {Entry("a.txt", "alpha\n", kDeflated),
                                         WrongCrc("b.txt", "beta\n")};
  const std::vector<ZipEntrySpec> locked = {Entry("a.txt", "alpha\n", kDeflated),
                                            Encrypted("secret.txt", "secret\n", "pw")};
  // There is no "wait main" step, and "exit windowless" requires the run to end without any window
  // being recorded.
  const char kUnattended[] = "start\nexit windowless\n";
  const std::vector<std::string> goodTree = {"a.txt=alpha\n", "d/", "d/b.txt=beta\n"};
  // In the block row, flags 0x12 leave the overwrite box unchecked, so the a.txt that is written
  // before start keeps "old"; the skip still counts as success (exit 0), and "-s" is accepted like
  // "/S".
  const RunCase runs[] = {
      {"/S complete", MakeSfx("", good), std::string("args /S\n") + kUnattended,
       "exit 0 started=0\n", "cwd", goodTree},
      {"/S into the block's folder, where the block skips an existing file",
       MakeSfx(BuildConfigBlock(0x12, "", WorkFolder() + "\\cwd\\", ""), good),
       std::string("args -s\nwrite {work}\\cwd\\a.txt old\n") + kUnattended,
       "exit 0 started=0\n",
       "cwd",
       {"a.txt=old", "d/", "d/b.txt=beta\n"}},
      {"/S with a failing entry",
       MakeSfx("", bad),
       std::string("args /S\n") + kUnattended,
       "exit 2 started=0\n",
       "cwd",
       {"a.txt=alpha\n"}},
      {"/S with an encrypted entry: no prompt",
       MakeSfx("", locked),
       std::string("args /S\n") + kUnattended,
       "exit 2 started=0\n",
       "cwd",
       {"a.txt=alpha\n"}},
      {"/S /D= a folder with spaces", MakeSfx(BuildConfigBlock(0x0A, "", "##", ""), good),
       std::string("args /S /D={work}\\some folder with spaces\n") + kUnattended,
       "exit 0 started=0\n", "some folder with spaces", goodTree},
      {"/D= shown in the dialog", MakeSfx("", good),
       "args /D={work}\\some folder with spaces\nstart\nwait main\nclick main 2\nexit\n",
       "main folder=\"{work}\\some folder with spaces\" intro=\"\" overwrite=checked "
       "filelist=shown hint=shown lists=2/0\nexit 1 started=0\n"},
      {"/?", MakeSfx("", good), "args /?\nstart\nmessage\nexit\n",
       UsageMessage() + "exit 0 started=0\n"},
      {"an unknown switch", MakeSfx("", good), "args /X\nstart\nmessage\nexit\n",
       UsageMessage() + "exit 2 started=0\n"},
      {"an unknown switch with /S", MakeSfx("", good), std::string("args /S /X\n") + kUnattended,
       "exit 2 started=0\n"},
  };
  // Further rows: the encrypted entry fails with no prompt but a.txt is still written; "/D=" takes
  // the whole rest of the argument, spaces included, and overrides the block's "##"; an unknown
  // switch gives 2, both with the usage box and with /S without any window.
  for (const RunCase& run : runs) Check(run);
}

}  // namespace
