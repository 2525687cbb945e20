// qpsfx as a user meets it: command lines through the built binary, each with
// the exit code and a phrase of the output it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/support/qpsfx_run.h"
#include "tests/unit/support/sfx_builder.h"

namespace {

#ifdef QP_QPSFX

class QpsfxCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunCommand("mkdir -p '" + (dir / "src/docs") + "' '" + (dir / "src/bin") + "'");
    WriteBytes(dir / "src/readme.txt", "read me\n");
    WriteBytes(dir / "src/docs/guide.txt", TextLikeBytes(5000, 1));
    WriteBytes(dir / "src/docs/old.bak", "old");
    WriteBytes(dir / "src/bin/setup.exe", RandomBytes(300, 2));
    WriteBytes(dir / "pw.txt", "secret\n");
    RunResult made =
        Shell(Qpsfx() + " create -q -o " + Quote(dir / "demo.exe") +
              " --intro 'Demo' --run '##bin\\setup.exe|/S' -C " + Quote(dir / "src") + " .");
    ASSERT_EQ(made.status, 0) << made.output;
    WriteBytes(dir / "notes.txt", "not an SFX file");
  }

  // The command line with {dir} standing for the test's folder.
  std::string Expand(const std::string& line) {
    std::string out = line;
    for (size_t at; (at = out.find("{dir}")) != std::string::npos;) out.replace(at, 5, dir.path);
    return out;
  }

  TempDir dir;
};

struct CliCase {
  const char* arguments;
  int exitCode;
  const char* phrase;  // must appear in stdout + stderr
};

TEST_F(QpsfxCliTest, CommandLinesGiveTheirExitCodeAndSayWhatHappened) {
  const CliCase cases[] = {
      // The program itself.
      {"", 2, "qpsfx: error: a command is required; see 'qpsfx --help'"},
      {"frobnicate", 2, "qpsfx: error: unknown command 'frobnicate'; see 'qpsfx --help'"},
      {"-V", 0, "qpsfx 2.0"},
      {"--version", 0, "qpsfx 2.0"},
      {"help", 0, "Commands:"},
      {"help extract", 0, "qpsfx extract -d out setup.exe"},
      {"help nosuch", 2, "unknown command 'nosuch'"},
      {"list --frob {dir}/demo.exe", 2, "qpsfx: error: unknown option '--frob'; see 'qpsfx list"},
      // Files that are not SFX files.
      {"info {dir}/notes.txt", 2, "{dir}/notes.txt is not an SFX file (no stub at its start)"},
      {"list {dir}/notes.txt", 2, "is not an SFX file"},
      {"test {dir}/notes.txt", 2, "is not an SFX file"},
      {"extract -d {dir}/x {dir}/notes.txt", 2, "is not an SFX file"},
      {"info {dir}/missing.exe", 2, "qpsfx: error: Cannot open file {dir}/missing.exe"},
      // info in plain words.
      {"info {dir}/demo.exe", 0,
       "run command        program \"##bin\\setup.exe\", parameters \"/S\""},
      {"info {dir}/demo.exe", 0, "overwrite box      shown, checked"},
      {"info -q {dir}/demo.exe", 0, "file list button   shown"},
      // Listings.
      {"list -l {dir}/demo.exe", 0, "deflate no        "},
      {"list --json {dir}/demo.exe", 0, "{\"name\": \"readme.txt\", \"size\": 8, "},
      // Patterns and exclusions.
      {"extract -d {dir}/p1 {dir}/demo.exe 'docs' -x '*.bak' -v", 0, "extracted docs/guide.txt"},
      {"extract -d {dir}/p2 {dir}/demo.exe 'NO*'", 2, "qpsfx: error: no entry matches NO*"},
      {"test {dir}/demo.exe 'DOCS/*.TXT'", 0, "OK      docs/guide.txt"},
      // What the SFX file would start.
      {"extract -d {dir}/p3 {dir}/demo.exe", 0, "the SFX file would start: \""},
      {"extract -d {dir}/p4 {dir}/demo.exe readme.txt", 0, "(not among the extracted files)"},
      // Passwords from a file.
      {"create -q -o {dir}/enc.exe --password-file {dir}/pw.txt -C {dir}/src readme.txt", 0, ""},
      {"test --password-file {dir}/pw.txt {dir}/enc.exe", 0, "OK      readme.txt"},
      {"create -o {dir}/x.exe --password-file {dir}/nopw.txt -C {dir}/src .", 2,
       "cannot read the password file {dir}/nopw.txt"},
      {"create -o {dir}/x.exe -e -C {dir}/src . </dev/null", 2, "-e asks for the password on a"},
      // Output paths are named as given.
      {"create -o {dir}/no/such/x.exe -C {dir}/src .", 1,
       "qpsfx: error: cannot write {dir}/no/such/x.exe: its folder does not exist"},
      // Texts that do not fit.
      {"create -n -o {dir}/x.exe --intro 'one\ntwo\nthree\nfour' -C {dir}/src .", 0,
       "qpsfx: warning: the intro text takes about 4 lines"},
  };
  for (const CliCase& c : cases) {
    std::string line = Expand(c.arguments);
    RunResult run = Shell(Qpsfx() + " " + line);
    EXPECT_EQ(run.status, c.exitCode) << "qpsfx " << line << "\n" << run.output;
    EXPECT_NE(run.output.find(Expand(c.phrase)), std::string::npos) << "qpsfx " << line << "\n"
                                                                    << run.output;
  }
  // Only the selected entries were written.
  EXPECT_TRUE(FileExists(dir / "p1/docs/guide.txt"));
  EXPECT_FALSE(FileExists(dir / "p1/docs/old.bak"));
  EXPECT_FALSE(FileExists(dir / "p1/readme.txt"));
}

TEST_F(QpsfxCliTest, HelpPagesFitEightyColumns) {
  for (const char* topic : {"", " create", " wrap", " info", " list", " test", " extract"}) {
    RunResult run = Shell(Qpsfx() + " help" + topic);
    EXPECT_EQ(run.status, 0);
    size_t start = 0;
    for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << "qpsfx help" << topic << ": "
                                  << run.output.substr(start, end - start);
    }
  }
}

// The intro's line count errs towards too many lines: texts that the dialog
// shows whole pass, texts that spill give the warning.
TEST_F(QpsfxCliTest, IntroThatSpillsPastThreeLinesIsWarnedOf) {
  const struct {
    std::string intro;
    bool warned;
  } cases[] = {
      {"Installs Example 1.0.", false},
      {"This archive holds the sample application, version 2.0.\nPress Extract to unpack it "
       "into the folder below.",
       false},
      {"one\ntwo\nthree", false},
      {"one\ntwo\nthree\nfour", true},
      {std::string(55, 'x'), false},
      {std::string(34, 'W') + " " + std::string(34, 'W') + " " + std::string(34, 'W'), true},
      {std::string(200, 'i'), false},
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "intro.txt", c.intro);
    RunResult run = Shell(Qpsfx() + " create -n -o " + Quote(dir / "x.exe") + " --intro-file " +
                          Quote(dir / "intro.txt") + " -C " + Quote(dir / "src") + " .");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("intro text takes") != std::string::npos, c.warned) << c.intro;
  }
}

#else

TEST(QpsfxCliTest, NeedsTheHostTool) {
  GTEST_SKIP() << "built without the stub (QP_WITH_STUB=OFF), so without qpsfx";
}

#endif

}  // namespace
