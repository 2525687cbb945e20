// SFX files made with a distributor's icon, version information and title run
// on the real stub: it finds the block and the archive behind its longer image,
// extracts, and shows the title on every dialog and message box.
#include <gtest/gtest.h>

#include "tests/e2e/support/scenario.h"

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A created SFX file, or empty when qpsfx failed.
std::string Create(const TempDir& dir, const std::string& options) {
  std::string made = dir / "custom.exe";
  int status = RunCommand(std::string("'") + QP_QPSFX + "' create -q -o " + Quoted(made) + " -C " +
                          Quoted(dir / "src") + " --intro Hello " + options + " . 2>&1");
  return status == 0 ? ReadBytes(made) : std::string();
}

TEST(CustomisedStub, ExtractsAndShowsTheTitle) {
  TempDir dir;
  RunCommand("mkdir -p " + Quoted(dir / "src"));
  WriteBytes(dir / "src/readme.txt", "read me\n");
  RunCommand("convert -size 48x48 gradient:orange-purple -define icon:auto-resize=48,32,16 " +
             Quoted(dir / "app.ico") + " 2>/dev/null");
  std::string icon = FileExists(dir / "app.ico") ? " --icon " + Quoted(dir / "app.ico") : "";
  const struct {
    const char* what;
    std::string options;
    std::string caption;  // as the transcript shows a caption other than the stock one
  } cases[] = {
      {"title only", "--title 'Foo Setup 3.1'", " caption=\"Foo Setup 3.1\""},
      {"version only", "--version-info FileVersion=3.1 --version-info 'ProductName=Foo'", ""},
      {"icon only", icon, ""},
      {"all three, asking for administrator rights",
       icon + " --version-info FileVersion=3.1 --title 'Caf\xC3\xA9 Setup' --admin",
       " caption=\"Caf\xE9 Setup\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario;
    scenario.sfx = Create(dir, c.options);
    ASSERT_FALSE(scenario.sfx.empty());
    ASSERT_GT(scenario.sfx.size(), 0x7C00u);
    scenario.steps = "start\nwait main\nclick main 1\nmessage\nexit\n";
    Outcome outcome = RunScenario(scenario);
    EXPECT_EQ(outcome.transcript,
              "main folder=\"{work}\\cwd\" intro=\"Hello\" overwrite=checked filelist=shown "
              "hint=shown lists=1/0" +
                  c.caption +
                  "\n"
                  "message information \"All files have been extracted successful.\"" +
                  c.caption +
                  "\n"
                  "exit 0 started=0\n");
    EXPECT_EQ(outcome.Tree("cwd"), std::vector<std::string>{"readme.txt=read me\n"});
  }
}

// The file list and the password prompt carry the title too.
TEST(CustomisedStub, FileListAndPasswordPromptShowTheTitle) {
  TempDir dir;
  RunCommand("mkdir -p " + Quoted(dir / "src"));
  WriteBytes(dir / "src/secret.txt", "hidden\n");
  Scenario scenario;
  scenario.sfx = Create(dir, "--password pw --title 'Foo Setup'");
  ASSERT_FALSE(scenario.sfx.empty());
  scenario.steps = R"(start
wait main
click main 3
wait filelist
click filelist 1
answer pw
message
exit
)";
  Outcome outcome = RunScenario(scenario);
  EXPECT_EQ(outcome.transcript,
            "main folder=\"{work}\\cwd\" intro=\"Hello\" overwrite=checked filelist=shown "
            "hint=shown lists=1/0 caption=\"Foo Setup\"\n"
            "filelist +secret.txt caption=\"Foo Setup\"\n"
            "password masked=yes text=\"\" caption=\"Foo Setup\"\n"
            "message information \"All files have been extracted successful.\" "
            "caption=\"Foo Setup\"\n"
            "exit 0 started=0\n");
  EXPECT_EQ(outcome.Tree("cwd"), std::vector<std::string>{"secret.txt=hidden\n"});
}

}  // namespace
