// Archives of today's zippers behind the real stub: names in UTF-8 (bit 11, or a
// Unicode Path record) land on disk under their own names when the ANSI code
// page (1252 in the test prefix) holds them, and are refused when it does not.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

const char kFailure[] = "message error \"Couldn't get extracted the selected files.\"\n";
const char kMainHead[] = "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked ";

// The names in code page 1252, as the stub's windows show them.
const char kCafe[] = "Caf\xE9/na\xEFve.txt";
// Names the code page lacks are listed and named in messages byte for byte.
const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC.txt";
const char kFullWidth[] =
    "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8F"
    "evil.txt";

// A ZIP archive as python's zipfile writes it: non-ASCII names in UTF-8 with
// general purpose bit 11.
std::string PythonZip(const std::string& folder, const std::string& names) {
  if (!HaveProgram("python3")) return std::string();
  std::string zip = folder + "/made-by-python.zip";
  std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for name in sys.argv[2:]: z.writestr(name, name.encode() + b'\\n')\n";
  WriteBytes(folder + "/make.py", script);
  if (RunCommand("python3 '" + folder + "/make.py' '" + zip + "' " + names) != 0) return {};
  return ReadBytes(zip);
}

std::string Main(const char* lists) { return std::string(kMainHead) + lists + "\n"; }

TEST(Utf8Names, PythonZipfileNamesLandOnDiskOrAreRefused) {
  TempDir temp;
  std::string zip = PythonZip(temp.path, "'Café/naïve.txt' '日本.txt' 'plain.txt'");
  if (zip.empty()) GTEST_SKIP() << "python3 is missing";
  Scenario scenario;
  scenario.sfx = BuildSfx("", zip, StubImage());
  scenario.steps = R"(start
wait main
click main 3
wait filelist
click filelist 2
gone filelist
click main 1
message
message
sync
click main 2
exit
)";
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=3/0");
  EXPECT_EQ(outcome.transcript, main + "filelist +" + kJapanese + " +" + kCafe + " +plain.txt\n" +
                                    "message warning \"Invalid filename " + kJapanese + "\"\n" +
                                    kFailure + "exit 2 started=0\n");
  // Wine keeps Unix file names in UTF-8: the file bears its own name. The list
  // box sorts as the locale does, the Japanese name first.
  EXPECT_EQ(outcome.Tree("cwd"),
            (std::vector<std::string>{"Café/", "Café/naïve.txt=Café/naïve.txt\n",
                                      "plain.txt=plain.txt\n"}));
}

TEST(Utf8Names, UnicodePathRecordNamesTheFileAndFullWidthDotsAreRefused) {
  // A raw name in a DOS code page with the record another zipper adds.
  std::string raw = "na\x8Bve.txt";
  ZipEntrySpec recorded = Entry(raw, "recorded\n", kDeflated);
  recorded.extra = UnicodePathRecord(raw, "na\xC3\xAFve.txt");
  // Best fit would make "../evil.txt" of it.
  ZipEntrySpec fullWidth = Entry(kFullWidth, "evil\n", kDeflated);
  fullWidth.flags = 0x0800;
  Scenario scenario;
  scenario.sfx = MakeSfx("", {recorded, fullWidth, Entry("good.txt", "good\n", kDeflated)});
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nmessage\nsync\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  std::string main = Main("filelist=shown hint=shown lists=3/0");
  EXPECT_EQ(outcome.transcript, main + "message warning \"Invalid filename " + kFullWidth + "\"\n" +
                                    kFailure + "exit 2 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"),
            (std::vector<std::string>{"good.txt=good\n", "naïve.txt=recorded\n"}));
  EXPECT_FALSE(outcome.Has("evil.txt"));
}

}  // namespace
