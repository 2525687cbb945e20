// A temporary folder that does not fit the target folder as the default folder
// ("##") on the real stub under Wine: too long for a folder of the run's own in
// it, it is taken itself, in short form, or replaced by the current folder, never cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support/scenario.h"

namespace {

namespace fs = std::filesystem;

// The folder RunScenario gives the running test, known before it runs.
std::string ScenarioFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::absolute(fs::path(QP_WINE_STATE) / "scenarios" /
                      (std::string(test->test_suite_name()) + "." + test->name()))
      .string();
}

// A folder name below the scenario's cwd whose Windows path is exactly `length`
// characters long, relative to cwd with '/' separators.
std::string DeepFolder(size_t length) {
  size_t at = WindowsPath(ScenarioFolder()).size() + 5;  // "\cwd\"
  std::string relative;
  while (at + relative.size() < length) {
    size_t room = length - at - relative.size();
    if (!relative.empty()) {
      relative += '/';
      --room;
    }
    relative += std::string(room > 60 ? 50 : room, 'd');
  }
  return relative;
}

std::string Windows(std::string relative) {
  std::replace(relative.begin(), relative.end(), '/', '\\');
  return WindowsPath(ScenarioFolder()) + "\\cwd\\" + relative;
}

// The folder edit's text in the last description of the main dialog.
std::string ShownFolder(const std::string& transcript) {
  size_t at = transcript.rfind("main folder=\"");
  if (at == std::string::npos) return "<none>";
  std::string shown = transcript.substr(at + 13);
  return shown.substr(0, shown.find('"'));
}

// The temporary folder as default folder ("##"): too long to hold a folder of
// the run's own, whether it exists or not, it is never taken itself: the user is
// told, the folder edit stays empty, and Extract then takes the current folder
// (and, the extraction complete, the dialog ends).
TEST(LongFolders, TemporaryFolderTooLongForAFolderOfItsOwnIsNeverTakenItself) {
  std::string deep = DeepFolder(258);
  std::string missing = DeepFolder(258);
  missing.back() = 'x';
  for (const std::string& temp : {deep, missing}) {
    SCOPED_TRACE(temp);
    Scenario scenario;
    scenario.sfx =
        MakeSfx(BuildConfigBlock(0x0A, "", "##", ""), {Entry("a.txt", "alpha", kDeflated)});
    scenario.files["cwd/" + deep + "/keep"] = "";
    scenario.steps = "env TMP=" + Windows(temp) + "\nenv TEMP=" + Windows(temp) +
                     "\nstart\nmessage\nwait main\nclick main 1\nmessage\nexit\n";
    Outcome outcome = RunScenario(scenario);
    std::string shownTemp = "{work}" + Windows(temp).substr(WindowsPath(ScenarioFolder()).size());
    EXPECT_EQ(outcome.transcript.substr(0, outcome.transcript.find('\n') + 1),
              "message warning \"Error in directory " + shownTemp + "\\\"\n");
    EXPECT_EQ(ShownFolder(outcome.transcript), "") << outcome.transcript;
    EXPECT_EQ(outcome.Read("cwd/a.txt"), "alpha");
    // Nothing was made in the temporary folder.
    EXPECT_EQ(outcome.Tree("cwd/" + deep), std::vector<std::string>{"keep="});
  }
}

}  // namespace
