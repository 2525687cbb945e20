// Names and texts in every language behind the real stub, whose manifest asks
// for the UTF-8 code page (Wine honours it, as Windows 10 version 1903 and later
// do): names marked as UTF-8 land on disk under their own characters, names not
// marked are read in the system's ANSI code page (1252 in the test prefix), and
// only what the name check refuses on characters is refused. The driver reads
// every text as UTF-16, so the transcript shows what the user sees.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/support/scenario.h"

namespace {

const char kFailure[] = "message error \"Couldn't get extracted the selected files.\"\n";
const char kMainHead[] = "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked ";

ZipEntrySpec Utf8Entry(const std::string& name, const std::string& data) {
  ZipEntrySpec entry = Entry(name, data, kDeflated);
  entry.flags = kUtf8NameFlag;
  return entry;
}

TEST(Utf8Names, EveryLanguageIsWrittenOrRefusedOnItsCharacters) {
  // A raw name in a DOS code page with the record another zipper adds.
  std::string recordedRaw = "na\x8Bve.txt";
  ZipEntrySpec recorded = Entry(recordedRaw, "recorded\n", kDeflated);
  recorded.extra = UnicodePathRecord(recordedRaw, "\xCF\x81\xCE\xB5\xCE\xBA.txt");  // ρεκ.txt
  struct Case {
    ZipEntrySpec entry;
    std::string onDisk;                 // empty: refused
    std::string shown = std::string();  // the name in the message, when not the entry's
  } cases[] = {
      {Utf8Entry("Caf\xC3\xA9/na\xC3\xAFve.txt", "latin\n"), "Caf\xC3\xA9/na\xC3\xAFve.txt"},
      {Utf8Entry("\xCE\xA9mega.txt", "greek\n"), "\xCE\xA9mega.txt"},
      {Utf8Entry("\xE6\x97\xA5\xE6\x9C\xAC.txt", "cjk\n"), "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {Utf8Entry("\xF0\x9F\x98\x80.txt", "emoji\n"), "\xF0\x9F\x98\x80.txt"},
      {Entry("raw-caf\xE9.txt", "raw\n", kDeflated), "raw-caf\xC3\xA9.txt"},
      {recorded, "\xCF\x81\xCE\xB5\xCE\xBA.txt"},
      // Full-width dots and solidus are ordinary characters of a file name.
      {Utf8Entry("\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8Fx", "full\n"),
       "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8Fx"},
      {Utf8Entry("COM\xC2\xB9.txt", "port\n"), ""},  // a port with a superscript digit
      {Utf8Entry("\xCE\xA9:stream.txt", "colon\n"), ""},
      // Marked as UTF-8, but is not: the message shows the stray byte as U+FFFD.
      {Utf8Entry("bad\xE9.txt", "invalid\n"), "", "bad\xEF\xBF\xBD.txt"},
  };
  std::vector<ZipEntrySpec> entries;
  std::string messages;
  std::vector<std::string> tree;
  for (const Case& c : cases) {
    entries.push_back(c.entry);
    if (c.onDisk.empty()) {
      std::string shown = c.shown.empty() ? c.entry.name : c.shown;
      messages += "message warning \"Invalid filename " + shown + "\"\n";
    } else {
      tree.push_back(c.onDisk + "=" + c.entry.data);
    }
  }
  tree.push_back("Caf\xC3\xA9/");
  std::sort(tree.begin(), tree.end());
  Scenario scenario;
  scenario.sfx = MakeSfx("", entries);
  scenario.steps =
      "start\nwait main\nclick main 1\nmessage\nmessage\nmessage\nmessage\nsync\n"
      "click main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript, std::string(kMainHead) + "filelist=shown hint=shown lists=10/0\n" +
                                    messages + kFailure + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), tree);
}

// The block's texts in three scripts, marked as UTF-8 in the block's record, and
// a legacy block's text in code page 1252: the dialog shows their characters.
TEST(Utf8Names, TheDialogShowsTheBlocksTextsInEveryScript) {
  const std::string intro =
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
      "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9";
  const std::string folder = "C:\\\xCE\xA9\xE6\x97\xA5\xD0\x96";
  std::string marked = BuildConfigBlock(0x0A, intro, folder, "");
  marked.replace(0xF8, 8, std::string("QPR\x1A\x02\0\0\0", 8));
  struct Case {
    std::string block;
    std::string main;
  } cases[] = {
      {marked, "main folder=\"" + folder + "\" intro=\"" + intro + "\" overwrite=checked"},
      {BuildConfigBlock(0x0A, "Caf\xE9 \x96 f\xFCr", "C:\\Caf\xE9", ""),
       "main folder=\"C:\\Caf\xC3\xA9\" intro=\"Caf\xC3\xA9 \xE2\x80\x93 f\xC3\xBCr\" "
       "overwrite=checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    Scenario scenario;
    scenario.sfx = MakeSfx(c.block, {Entry("x.txt", "x\n", kStored)});
    scenario.steps = "start\nwait main\nclick main 2\nexit\n";
    Outcome outcome = RunScenario(scenario);
    EXPECT_EQ(outcome.transcript,
              c.main + " filelist=shown hint=shown lists=1/0\nexit 1 started=0\n");
  }
}

}  // namespace
