// An SFX file made by qpsfx.exe (under 64-bit Wine) is extracted by the real stub
// (under 32-bit Wine): the distributor's tool on Windows makes what the stub reads.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

TEST(WindowsHost, StubExtractsWhatQpsfxExeMade) {
  TempDir inputs;
  RunCommand("mkdir -p '" + inputs.path + "/tree/docs'");
  WriteBytes(inputs / "tree/readme.txt", "made on Windows\n");
  WriteBytes(inputs / "tree/docs/guide.txt", TextLikeBytes(70000, 26));
  WriteBytes(inputs / "tree/docs/data.bin", RandomBytes(5000, 26));
  std::string command = std::string("'") + QP_QPSFX_EXE + "' create -q -o '" + inputs.path +
                        "/made.exe' -C '" + inputs.path + "/tree' --intro 'Made by qpsfx.exe.'" +
                        " --folder '" + WorkFolder() + "\\out' .";
  ASSERT_EQ(RunCommand(command), 0) << command;

  Scenario scenario;
  scenario.sfx = ReadBytes(inputs / "made.exe");
  scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
  Outcome outcome = RunScenario(scenario);
  EXPECT_NE(outcome.transcript.find("intro=\"Made by qpsfx.exe.\""), std::string::npos)
      << outcome.transcript;
  EXPECT_NE(outcome.transcript.find(
                "message information \"All files have been extracted successful.\"\nexit 0"),
            std::string::npos)
      << outcome.transcript;
  EXPECT_EQ(outcome.Read("out/readme.txt"), "made on Windows\n");
  EXPECT_EQ(outcome.Read("out/docs/guide.txt"), TextLikeBytes(70000, 26));
  EXPECT_EQ(outcome.Read("out/docs/data.bin"), RandomBytes(5000, 26));
}

}  // namespace
