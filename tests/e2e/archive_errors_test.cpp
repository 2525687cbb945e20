// Damaged and hostile archives behind the real stub: what the user is told, what
// is left on disk.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kFailure[] = "message error \"Couldn't get extracted the selected files.\"\n";
const char kHeaderMissing[] = "message warning \"Cannot read archive header\"\n";

std::string Main(const char* tail) {
  return std::string("main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked ") + tail + "\n";
}

// After a failure the dialog stays open; Cancel then ends the program.
const char kExtractThenCancel[] =
    "start\nwait main\nclick main 1\nmessage\nsync\nshow main\nclick main 2\nexit\n";

TEST(ArchiveErrors, EmptyArchiveIsReportedOnceAndTwiceWithoutFileList) {
  const std::string endRecordOnly = BuildZip({}).bytes;
  struct {
    std::string block;
    std::string archive;
    int reports;
    const char* shown;
  } cases[] = {
      {"", endRecordOnly, 1, "filelist=shown hint=shown lists=0/0"},
      {BuildConfigBlock(0x0A, "", "", ""), endRecordOnly, 1, "filelist=shown hint=shown lists=0/0"},
      // Without the file list the archive is listed into both lists.
      {BuildConfigBlock(0x08, "", "", ""), endRecordOnly, 2,
       "filelist=hidden hint=hidden lists=0/0"},
      // No archive at all is damage: Extract says so.
      {"", "", 1, "filelist=shown hint=shown lists=0/0"},
  };
  for (auto& c : cases) {
    Scenario scenario;
    scenario.sfx = BuildSfx(c.block, c.archive, StubImage());
    std::string expected;
    scenario.steps = "start\n";
    for (int i = 0; i < c.reports; ++i) {
      scenario.steps += "message\n";
      expected += kHeaderMissing;
    }
    // Extract with nothing to extract says nothing more, unless the archive is
    // damaged.
    bool damaged = c.archive.empty();
    scenario.steps += std::string("wait main\nclick main 1\n") + (damaged ? "message\n" : "") +
                      "sync\nclick main 2\nexit\n";
    Outcome outcome = RunScenario(scenario);
    EXPECT_EQ(outcome.transcript,
              expected + Main(c.shown) + (damaged ? kFailure : "") + "exit 2 started=0\n")
        << "block of " << c.block.size() << " bytes";
    EXPECT_TRUE(outcome.Tree("cwd").empty());
  }
}

// An archive cut where a header belongs, as an interrupted download leaves it.
TEST(ArchiveErrors, ArchiveCutAtAHeaderIsReportedAsFailure) {
  ZipLayout zip =
      BuildZip({Entry("a.txt", "a\n", kDeflated), Entry("lost.txt", "lost\n", kDeflated)});
  Scenario scenario;
  scenario.sfx = BuildSfx("", zip.bytes.substr(0, zip.headerOffsets[1]), StubImage());
  scenario.steps = std::string("start\nmessage\nwait main\nclick main 1\nmessage\nsync\n") +
                   "show main\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=1/0");
  EXPECT_EQ(outcome.transcript, kHeaderMissing + main + kFailure + main + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"a.txt=a\n"}));
}

// A file takes its name only once its CRC-32 matched: a broken entry leaves a
// good file of its name as it was, and no file where there was none.
TEST(ArchiveErrors, CrcMismatchIsReportedAtTheEndAndLeavesNoFileBehind) {
  ZipEntrySpec broken = Entry("broken.txt", "these bytes do not match the CRC\n", kDeflated);
  broken.crc = 0x12345678;
  ZipEntrySpec overGood = Entry("kept.txt", "these bytes do not match either\n", kDeflated);
  overGood.crc = 0x12345678;
  Scenario scenario;
  // Good entries next to them: one under a new name, one over an existing file.
  scenario.sfx = MakeSfx("", {broken, overGood, Entry("good.txt", "good\n", kDeflated),
                              Entry("replaced.txt", "new\n", kStored)});
  scenario.files = {{"cwd/kept.txt", "the good old file\n"}, {"cwd/replaced.txt", "old\n"}};
  scenario.steps = kExtractThenCancel;
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=4/0");
  EXPECT_EQ(outcome.transcript, main + kFailure + main + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"),
            (std::vector<std::string>{"good.txt=good\n", "kept.txt=the good old file\n",
                                      "replaced.txt=new\n"}));
}

// A file that another program holds open cannot take the new data: the entry
// fails, the held file keeps its bytes, and no temporary file is left.
TEST(ArchiveErrors, HeldFileIsNotReplaced) {
  Scenario scenario;
  scenario.sfx =
      MakeSfx("", {Entry("held.txt", "new\n", kDeflated), Entry("free.txt", "free\n", kDeflated)});
  scenario.files = {{"cwd/held.txt", "old\n"}};
  scenario.steps = std::string("hold {work}\\cwd\\held.txt\n") + kExtractThenCancel;
  scenario.steps.insert(scenario.steps.find("click main 1\n") + 13, "message\n");
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=2/0");
  EXPECT_EQ(outcome.transcript, main +
                                    "message warning \"Cannot open file {work}\\cwd\\held.txt\"\n" +
                                    kFailure + main + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"free.txt=free\n", "held.txt=old\n"}));
}

TEST(ArchiveErrors, UnknownMethodEndsTheWalkAndLeavesNoFile) {
  Scenario scenario;
  scenario.sfx =
      MakeSfx("", {Entry("first.txt", "first\n", kDeflated), Entry("odd.bin", "imploded", 6),
                   Entry("never.txt", "never reached\n", kDeflated)});
  scenario.steps = kExtractThenCancel;
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=3/0");
  EXPECT_EQ(outcome.transcript,
            main + "message error \"Unknown compression type\"\n" + main + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"first.txt=first\n"}));
}

TEST(ArchiveErrors, NamesThatClimbOutOfTheFolderAreRefused) {
  Scenario scenario;
  scenario.sfx = MakeSfx(
      "", {Entry("../evil.txt", "evil\n", kDeflated), Entry("sub/../../evil2.txt", "x", kDeflated),
           Entry("good.txt", "good\n", kDeflated)});
  scenario.steps =
      "start\nwait main\nclick main 1\nmessage\nmessage\nmessage\nsync\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, Main("filelist=shown hint=shown lists=3/0") +
                                    "message warning \"Invalid filename ../evil.txt\"\n"
                                    "message warning \"Invalid filename sub/../../evil2.txt\"\n" +
                                    kFailure + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"good.txt=good\n"}));
  EXPECT_FALSE(outcome.Has("evil.txt"));
  EXPECT_FALSE(outcome.Has("evil2.txt"));
}

// Names Windows cannot hold, or that open a device, are refused by the stub as
// by the host.
TEST(ArchiveErrors, DeviceAndForbiddenNamesAreRefused) {
  const char* names[] = {"CONIN$", "sub/conout$.txt", "COM\xB9", "a<b.txt", "pipe|x"};
  std::vector<ZipEntrySpec> entries;
  for (const char* name : names) entries.push_back(Entry(name, "x", kDeflated));
  entries.push_back(Entry("good.txt", "good\n", kDeflated));
  Scenario scenario;
  scenario.sfx = MakeSfx("", entries);
  scenario.steps = "start\nwait main\nclick main 1\n";
  std::string expected = Main("filelist=shown hint=shown lists=6/0");
  for (const char* name : names) {
    scenario.steps += "message\n";
    // The raw name of code page 1252 is read in it and shown in UTF-8.
    std::string shown = std::string(name) == "COM\xB9" ? "COM\xC2\xB9" : name;
    expected += "message warning \"Invalid filename " + shown + "\"\n";
  }
  scenario.steps += "message\nsync\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, expected + kFailure + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"good.txt=good\n"}));
}

TEST(ArchiveErrors, EmptyNameEndsTheListing) {
  Scenario scenario;
  scenario.sfx = MakeSfx("", {Entry("a.txt", "a\n", kDeflated), Entry("", "nameless", kDeflated),
                              Entry("b.txt", "b", kDeflated)});
  scenario.steps = "start\nmessage\nwait main\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, "message error \"Invalid filename \"\n" +
                                    Main("filelist=shown hint=shown lists=1/0") +
                                    "exit 2 started=0\n");
}

// Entries that leave CRC and sizes to a data descriptor, as a zipper writing to
// a pipe makes them: their central record delimits them; where it is missing or
// the descriptor says otherwise, the archive is damaged from there on.
TEST(ArchiveErrors, StreamedEntriesAreExtractedOrEndTheWalkAsDamage) {
  const std::string data = "streamed data\n";
  auto streamed = [&](uint16_t method, bool signature, const std::string& bytes) {
    ZipEntrySpec entry = Entry("s.bin", bytes, method);
    entry.streamed = true;
    entry.descriptorSignature = signature;
    return entry;
  };
  std::string nested = BuildZip({Entry("inner.txt", "inner\n", kStored)}).bytes;
  ZipEntrySpec lying = streamed(kStored, true, data);
  lying.descriptorCrc = 0x12345678;
  const std::string done = "message information \"All files have been extracted successful.\"\n";
  struct Case {
    const char* what;
    ZipEntrySpec entry;
    bool centralDirectory;
    bool extracted;
  };
  const Case cases[] = {
      {"stored", streamed(kStored, true, data), true, true},
      {"stored, no descriptor signature", streamed(kStored, false, data), true, true},
      {"deflated, no descriptor signature", streamed(kDeflated, false, data), true, true},
      {"a ZIP stored in it", streamed(kStored, true, nested), true, true},
      {"descriptor against central record", lying, true, false},
      {"no central directory", streamed(kStored, true, data), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario;
    scenario.sfx = BuildSfx(
        "",
        BuildZip({Entry("a.txt", "a\n", kDeflated), c.entry, Entry("z.txt", "z\n", kStored)},
                 c.centralDirectory)
            .bytes,
        StubImage());
    Outcome outcome;
    if (c.extracted) {
      scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
      outcome = RunScenario(scenario);
      EXPECT_EQ(outcome.transcript,
                Main("filelist=shown hint=shown lists=3/0") + done + "exit 0 started=0\n");
      EXPECT_EQ(outcome.Tree("cwd"),
                (std::vector<std::string>{"a.txt=a\n", "s.bin=" + c.entry.data, "z.txt=z\n"}));
    } else {
      scenario.steps = std::string("start\nmessage\n") + (kExtractThenCancel + 6);
      outcome = RunScenario(scenario);
      std::string main = Main("filelist=shown hint=shown lists=1/0");
      EXPECT_EQ(outcome.transcript, kHeaderMissing + main + kFailure + main + "exit 2 started=0\n");
      EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"a.txt=a\n"}));
    }
  }
}

// Data of another size than its header gives fails, whatever its CRC-32 says.
TEST(ArchiveErrors, DataOfAnotherSizeThanItsHeaderSaysFails) {
  ZipEntrySpec longer = Entry("longer.txt", std::string(5000, 'x'), kDeflated);
  longer.size = 100;
  ZipEntrySpec shorter = Entry("shorter.txt", "short\n", kStored);
  shorter.size = 7;
  Scenario scenario;
  scenario.sfx = MakeSfx("", {longer, shorter, Entry("good.txt", "good\n", kDeflated)});
  scenario.steps = kExtractThenCancel;
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=3/0");
  EXPECT_EQ(outcome.transcript, main + kFailure + main + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{"good.txt=good\n"}));
}

// A block whose lengths add up to more than it holds: the texts end with the
// block, and a run command cut there, its tail in the archive, is never started.
TEST(ArchiveErrors, BlockTextsEndWithTheBlockAndACutCommandIsNotStarted) {
  std::string block = "@QP\x0A";
  block += static_cast<char>(10);   // intro
  block += static_cast<char>(0);    // folder
  block += static_cast<char>(250);  // command: 239 bytes in the block, 11 behind it
  block += "Intro text";
  std::string command = "##setup.exe|";
  block += command + std::string(239 - command.size(), 'p');
  Scenario scenario;
  scenario.sfx = BuildSfx(block, BuildZip({Entry("setup.exe", MarkerProgram(), kDeflated)}).bytes,
                          StubImage());
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"Intro text\" overwrite=checked filelist=shown "
            "hint=shown lists=1/0\n"
            "message information \"All files have been extracted successful.\"\n"
            "exit 0 started=0\n");
  EXPECT_FALSE(outcome.Has("cwd/marker.txt"));
}

// A link (or junction) that already stands below the target folder is never
// written through: its entry fails with "Error in directory "; the target folder
// itself may be one.
TEST(ArchiveErrors, LinkBelowTheTargetFailsItsEntry) {
  Scenario scenario;
  scenario.sfx = MakeSfx(
      "", {Entry("data/x.txt", "evil\n", kDeflated), Entry("good.txt", "good\n", kDeflated)});
  scenario.files["elsewhere/keep.txt"] = "far end\n";
  scenario.links["cwd/data"] = "elsewhere";
  scenario.steps =
      "start\nwait main\nclick main 1\nmessage\nmessage\nsync\nshow main\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=2/0");
  EXPECT_EQ(outcome.transcript, main +
                                    "message warning \"Error in directory {work}\\cwd\\data\"\n" +
                                    kFailure + main + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("elsewhere"), std::vector<std::string>{"keep.txt=far end\n"});

  // Extracted into the link itself, as the target folder.
  scenario.steps =
      "start\nwait main\nset main 101 {work}\\cwd\\data\nclick main 1\nmessage\nexit\n";
  outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.Tree("elsewhere"),
            (std::vector<std::string>{"data/", "data/x.txt=evil\n", "good.txt=good\n",
                                      "keep.txt=far end\n"}));
}

// An entry whose path fits is extracted: its temporary file takes no room of its
// own. Here the folder has 250 characters and the name 6 (257 in all): a
// temporary name of 10 characters beside the file would not fit.
TEST(ArchiveErrors, EntryWhosePathFitsIsNotRefusedForItsTemporaryFile) {
  const size_t kFolderLength = 250;
  const size_t kNameLength = 6;
  std::string cwd = WorkFolder() + "\\cwd\\";
  std::string folder = std::string(kFolderLength - cwd.size() + 1, 'f');
  std::string name = folder + "/" + std::string(kNameLength, 'n');
  Scenario scenario;
  scenario.sfx = MakeSfx("", {Entry(name, "fits\n", kDeflated)});
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, Main("filelist=shown hint=shown lists=1/0") +
                                    "message information \"All files have been extracted "
                                    "successful.\"\nexit 0 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), (std::vector<std::string>{folder + "/", name + "=fits\n"}));
}

}  // namespace
