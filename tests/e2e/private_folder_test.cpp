// The default folder "##" on the real stub under Wine: every run extracts into a
// new folder of its own inside the temporary folder and starts the run command
// from there; nothing lands beside the other files of the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/support/scenario.h"

namespace {

// The folder edit's text of every description of the main dialog, in order.
std::vector<std::string> ShownFolders(const std::string& transcript) {
  std::vector<std::string> folders;
  const std::string key = "main folder=\"";
  for (size_t at = transcript.find(key); at != std::string::npos;
       at = transcript.find(key, at + 1)) {
    size_t start = at + key.size();
    folders.push_back(transcript.substr(start, transcript.find('"', start) - start));
  }
  return folders;
}

// The names of a tree listing ("name=bytes" or "folder/").
std::vector<std::string> TreeNames(const std::vector<std::string>& tree) {
  std::vector<std::string> names;
  for (const std::string& item : tree) names.push_back(item.substr(0, item.find('=')));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrivateFolder, EachRunExtractsIntoANewFolderAndStartsTheCommandThere) {
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(0x0A, "", "##", "##setup.exe|from ##"),
                         {Entry("setup.exe", MarkerProgram(), kDeflated),
                          Entry("readme.txt", "read me\n", kDeflated)});
  scenario.files["temp/other.txt"] = "another program's file";
  const std::string run = R"(start
wait main
click main 1
message
exit
)";
  scenario.steps = "env TMP={work}\\temp\nenv TEMP={work}\\temp\n" + run + run;
  Outcome outcome = RunScenario(scenario);

  std::vector<std::string> shown = ShownFolders(outcome.transcript);
  ASSERT_EQ(shown.size(), 2u) << outcome.transcript;
  EXPECT_NE(shown[0], shown[1]);
  const std::string temp = "{work}\\temp\\";
  std::vector<std::string> expectedNames = {"other.txt"};
  for (const std::string& folder : shown) {
    SCOPED_TRACE(folder);
    // A folder directly inside the temporary folder, shown with its backslash.
    ASSERT_EQ(folder.rfind(temp, 0), 0u);
    ASSERT_EQ(folder.back(), '\\');
    std::string name = folder.substr(temp.size(), folder.size() - temp.size() - 1);
    ASSERT_EQ(name.find('\\'), std::string::npos);
    // The command ran from that folder ("##" in its parameters is the folder too).
    EXPECT_EQ(outcome.Read("temp/" + name + "/marker.txt"),
              "from\n" + WorkFolder() + "\\temp\\" + name + "\\\n");
    EXPECT_EQ(outcome.Read("temp/" + name + "/readme.txt"), "read me\n");
    for (const char* item : {"/", "/marker.txt", "/readme.txt", "/setup.exe"}) {
      expectedNames.push_back(name + item);
    }
  }
  std::sort(expectedNames.begin(), expectedNames.end());
  // Only the two folders were added beside the other program's file.
  EXPECT_EQ(TreeNames(outcome.Tree("temp")), expectedNames);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"" + shown[0] +
                "\" intro=\"\" overwrite=checked filelist=shown hint=shown lists=2/0\n"
                "message information \"All files have been extracted successful.\"\n"
                "exit 0 started=1\n"
                "main folder=\"" +
                shown[1] +
                "\" intro=\"\" overwrite=checked filelist=shown hint=shown lists=2/0\n"
                "message information \"All files have been extracted successful.\"\n"
                "exit 0 started=1\n");
  EXPECT_TRUE(outcome.Tree("cwd").empty());
}

// A run that ends without extracting leaves no empty folder behind.
TEST(PrivateFolder, CancelledRunLeavesNothingInTheTemporaryFolder) {
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(0x0A, "", "##", "##setup.exe"),
                         {Entry("setup.exe", MarkerProgram(), kDeflated)});
  scenario.files["temp/other.txt"] = "another program's file";
  scenario.steps =
      "env TMP={work}\\temp\nenv TEMP={work}\\temp\nstart\nwait main\nclick main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  ASSERT_EQ(ShownFolders(outcome.transcript).size(), 1u) << outcome.transcript;
  EXPECT_EQ(ShownFolders(outcome.transcript)[0].rfind("{work}\\temp\\", 0), 0u);
  EXPECT_EQ(outcome.Tree("temp"), std::vector<std::string>{"other.txt=another program's file"});
}

// No folder of its own can be made (the temporary folder is a file here): the
// shared temporary folder is never proposed; a message names it, the folder edit
// stays empty, and nothing is started from there.
TEST(PrivateFolder, NoFolderOfItsOwnIsSaidAndLeavesTheFolderEditEmpty) {
  Scenario scenario;
  scenario.sfx = MakeSfx(BuildConfigBlock(0x0A, "", "##", "##setup.exe"),
                         {Entry("setup.exe", MarkerProgram(), kDeflated)});
  scenario.files["temp"] = "a file where the temporary folder should be";
  scenario.steps =
      "env TMP={work}\\temp\nenv TEMP={work}\\temp\nstart\nmessage\nwait main\n"
      "click main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "message warning \"Error in directory {work}\\temp\\\"\n"
            "main folder=\"\" intro=\"\" overwrite=checked filelist=shown hint=shown lists=1/0\n"
            "exit 0 started=0\n");
  EXPECT_EQ(outcome.Read("temp"), "a file where the temporary folder should be");
}

}  // namespace
