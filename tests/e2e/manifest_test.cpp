// The stub's manifest under Wine: a file that asks for administrator rights
// (qpsfx --admin) starts and works as the plain one does; the manifest parses.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

TEST(Manifest, AdministratorLevelStartsAndExtracts) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "admin\n");
  std::string made = dir / "admin.exe";
  ASSERT_EQ(RunCommand(std::string("'") + QP_QPSFX + "' create -q --admin -o '" + made + "' -C '" +
                       dir.path + "' a.txt"),
            0);
  Scenario scenario;
  scenario.sfx = ReadBytes(made);
  ASSERT_NE(scenario.sfx.find("level=\"requireAdministrator\""), std::string::npos);
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"\" overwrite=checked filelist=shown hint=shown "
            "lists=1/0\n"
            "message information \"All files have been extracted successful.\"\n"
            "exit 0 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), std::vector<std::string>{"a.txt=admin\n"});
}

}  // namespace
