// qpsfx as a user meets it: command lines through the built binary, each with
// the exit code and a phrase of the output it must give.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/support/pty_run.h"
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
    WriteBytes(dir / "bad.txt", "guess\n");
    RunCommand("mkfifo '" + (dir / "fifo") + "'");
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
  std::string arguments;
  int exitCode;
  std::string phrase;  // must appear in stdout + stderr
};

TEST_F(QpsfxCliTest, CommandLinesGiveTheirExitCodeAndSayWhatHappened) {
#ifdef QP_QPSFX_UNDER_WINE
  // Linux's character devices and FIFOs are no such things to a Windows program
  // under Wine: qpsfx.exe cannot tell what they are, and refuses them when it
  // cannot make its temporary file beside them.
  const std::string kDevNullRefused = "qpsfx: error: cannot write /dev/null";
  const std::string kFifoRefused = "cannot write {dir}/fifo";
#else
  const std::string kDevNullRefused =
      "qpsfx: error: cannot write /dev/null: it is a character device, and only a regular "
      "file is replaced";
  const std::string kFifoRefused = "cannot write {dir}/fifo: it is a FIFO";
#endif
  const CliCase cases[] = {
      // The program itself.
      {"", 2, "qpsfx: error: a command is required; see 'qpsfx --help'"},
      {"frobnicate", 2, "qpsfx: error: unknown command 'frobnicate'; see 'qpsfx --help'"},
      {"--frobnicate", 2, "qpsfx: error: unknown option '--frobnicate'; see 'qpsfx --help'"},
      {"create -o {dir}/x.exe", 2, "qpsfx: error: PATH is required; see 'qpsfx create --help'"},
      {"list --folder x {dir}/demo.exe", 2, "qpsfx: error: unknown option '--folder'"},
      {"-V", 0, "qpsfx 2.0"},
      {"--version", 0, "qpsfx 2.0"},
      {"help", 0, "Commands:"},
      {"help extract", 0, "qpsfx extract -d out setup.exe"},
      {"help nosuch", 2, "unknown command 'nosuch'"},
      // Help names each argument by its kind, and ends with the one table of exit codes.
      {"help create", 0, "-C,--directory FOLDER"},
      {"help create", 0, "--intro TEXT"},
      {"help wrap", 0, "--intro-file FILE"},
      {"help extract", 0, "--transcript FILE"},
      {"help list", 0, "  2      usage, input or output errors\n  128+N  interrupted by signal N"},
      {"--help", 0, "  1      entries not extracted or not intact\n"},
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
      {"create -q -o {dir}/dated.exe --mtime '2024-05-06 07:08' -C {dir}/src readme.txt", 0, ""},
      {"list -l {dir}/dated.exe", 0, " 2024-05-06 07:08  readme.txt\n"},
      {"list --json {dir}/dated.exe", 0, "\"modified\": \"2024-05-06 07:08\"}"},
      {"list --json {dir}/demo.exe", 0, "{\"name\": \"readme.txt\", \"size\": 8, "},
      // Patterns and exclusions.
      {"extract -d {dir}/p1 {dir}/demo.exe 'docs' -x '*.bak' -v", 0, "extracted docs/guide.txt"},
      {"extract -d {dir}/p2 {dir}/demo.exe 'NO*'", 2, "qpsfx: error: no entry matches NO*"},
      {"test {dir}/demo.exe 'DOCS/*.TXT'", 0, "OK      docs/guide.txt"},
      // What the SFX file would start.
      {"extract -d {dir}/p3 {dir}/demo.exe", 0, "the SFX file would start: \""},
      {"extract -d {dir}/p4 {dir}/demo.exe readme.txt", 0, "(not among the extracted files)"},
      // Passwords from a file.
      {"create -q -o {dir}/enc.exe --password-file {dir}/pw.txt -C {dir}/src docs readme.txt", 0,
       ""},
      {"test --password-file {dir}/pw.txt {dir}/enc.exe", 0, "OK      readme.txt"},
      {"create -o {dir}/x.exe --password-file {dir}/nopw.txt -C {dir}/src .", 2,
       "cannot read the password file {dir}/nopw.txt (No such file or directory)"},
      // A wrong password is named once, with the entries it costs; without a
      // terminal the message says how to give one.
      {"test --password-file {dir}/bad.txt {dir}/enc.exe", 1,
       "qpsfx: error: wrong password for docs/guide.txt (3 tries); the walk stops there, as the "
       "stub's does: 3 entries left out\n"},
      {"extract -d {dir}/p5 --password-file {dir}/bad.txt {dir}/enc.exe", 1,
       "qpsfx: error: wrong password for docs/guide.txt (3 tries); the walk stops there"},
      {"test {dir}/enc.exe 'readme.txt' </dev/null", 1,
       "qpsfx: error: readme.txt is encrypted, and there is no terminal to ask for its "
       "password: give it with --password-file FILE\n"},
      {"extract -d {dir}/p6 {dir}/enc.exe </dev/null", 1, "give it with --password-file FILE"},
      {"create -o {dir}/x.exe -e -C {dir}/src . </dev/null", 2, "-e asks for the password on a"},
      // Output paths are named as given; an output that cannot be written is exit 2.
      {"create -o {dir}/no/such/x.exe -C {dir}/src .", 2,
       "qpsfx: error: cannot write {dir}/no/such/x.exe: its folder does not exist"},
      // Only a regular file is replaced; "-" is standard output.
      {"create -o /dev/null -C {dir}/src .", 2, kDevNullRefused},
      {"create -o {dir}/fifo -C {dir}/src .", 2, kFifoRefused},
      {"wrap -o {dir}/src {dir}/demo.exe", 2, "cannot write {dir}/src: it is a folder"},
      {"create -q -o - -C {dir}/src readme.txt >{dir}/piped.exe", 0, ""},
      {"test {dir}/piped.exe", 0, "OK      readme.txt"},
      {"wrap -q -o - {dir}/demo.exe >{dir}/piped2.exe", 0, ""},
      {"list {dir}/piped2.exe", 0, "docs/guide.txt"},
      // wrap of an SFX file keeps its block unless the command line gives one.
      {"wrap -o {dir}/again.exe {dir}/demo.exe", 0, "its configuration block kept"},
      {"info {dir}/again.exe", 0, "program \"##bin\\setup.exe\", parameters \"/S\""},
      {"wrap -o {dir}/new.exe --skip-existing {dir}/demo.exe", 0, "configuration block replaced"},
      {"info {dir}/new.exe", 0, "run command        none"},
      {"wrap -o {dir}/bare.exe --no-block {dir}/demo.exe", 0, "configuration block dropped"},
      {"info {dir}/bare.exe", 0, "configuration block: none"},
      // Texts that do not fit.
      {"create -n -o {dir}/x.exe --intro 'one\ntwo\nthree\nfour' -C {dir}/src .", 0,
       "qpsfx: warning: the intro text takes about 4 lines"},
      {"create -o {dir}/x.exe --intro " + std::string(300, 'i') + " -C {dir}/src .", 2,
       "the intro text is 300 bytes long; the configuration block holds at most 249"},
      {"create -o {dir}/x.exe --intro " + std::string(250, 'i') + " -C {dir}/src .", 2,
       "the intro text is 250 bytes long; the configuration block holds at most 249"},
  };
  for (const CliCase& c : cases) {
    std::string line = Expand(c.arguments);
    RunResult run = Shell(Qpsfx() + " " + line);
    EXPECT_EQ(run.status, c.exitCode) << "qpsfx " << line << "\n" << run.output;
    EXPECT_NE(run.output.find(Expand(c.phrase)), std::string::npos) << "qpsfx " << line << "\n"
                                                                    << run.output;
  }
  // The block was copied as it stood; the special files are what they were.
  EXPECT_EQ(ReadBytes(dir / "again.exe").substr(31744, 256),
            ReadBytes(dir / "demo.exe").substr(31744, 256));
  EXPECT_EQ(RunCommand("test -p '" + (dir / "fifo") + "' && test -c /dev/null"), 0);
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

// The option names on each line of a help page's option list ("  -o,--output FILE").
std::set<std::string> OptionsOfHelp(const std::string& page) {
  std::set<std::string> options;
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 3, "  -") != 0) continue;
    std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
    std::string name;
    while (std::getline(names, name, ',')) options.insert(name);
  }
  return options;
}

// The commands the help of qpsfx lists.
std::vector<std::string> CommandsOfHelp(const std::string& page) {
  std::vector<std::string> commands;
  size_t at = page.find("Commands:\n");
  std::istringstream lines(page.substr(at == std::string::npos ? page.size() : at + 10));
  std::string line;
  while (std::getline(lines, line) && line.compare(0, 2, "  ") == 0) {
    std::string word = line.substr(2, line.find(' ', 2) - 2);
    if (!word.empty()) commands.push_back(word);
  }
  return commands;
}

// Every (command, option) pair the man page documents: each option paragraph
// (.TP, a tag line naming the options, then a line "(command, command)") gives
// its options to the commands in parentheses; "every command" stands for all
// of them, "qpsfx" for the program itself.
std::set<std::pair<std::string, std::string>> OptionsOfManPage(
    const std::string& page, const std::vector<std::string>& commands) {
  std::set<std::pair<std::string, std::string>> documented;
  std::vector<std::string> lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::regex fontChange(R"(\\f[BIRP])");
  const std::regex optionName(R"((^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*))");
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != ".TP" || lines[i + 2].empty() || lines[i + 2][0] != '(') continue;
    std::string tag = std::regex_replace(lines[i + 1], fontChange, "");
    for (size_t at; (at = tag.find("\\-")) != std::string::npos;) tag.replace(at, 2, "-");
    std::string scope = lines[i + 2].substr(1, lines[i + 2].find(')') - 1);
    std::vector<std::string> applies;
    std::istringstream words(scope);
    for (std::string word; std::getline(words, word, ',');) {
      word = word.substr(word.find_first_not_of(' '));
      if (word == "every command") {
        applies.insert(applies.end(), commands.begin(), commands.end());
      } else {
        applies.push_back(word);
      }
    }
    for (std::sregex_iterator it(tag.begin(), tag.end(), optionName), end; it != end; ++it) {
      for (const std::string& command : applies) documented.insert({command, (*it)[2]});
    }
  }
  return documented;
}

// The options are CLI11's, read from the help of the built program: an option
// added to a command fails this test until the man page names it for that command.
TEST_F(QpsfxCliTest, ManPageDocumentsEveryOptionForTheCommandsThatTakeIt) {
  RunResult program = Shell(Qpsfx() + " --help");
  std::vector<std::string> commands = CommandsOfHelp(program.output);
  ASSERT_GE(commands.size(), 7u) << program.output;
  std::set<std::pair<std::string, std::string>> known;
  for (const std::string& option : OptionsOfHelp(program.output)) known.insert({"qpsfx", option});
  for (const std::string& command : commands) {
    RunResult help = Shell(Qpsfx() + " help " + command);
    for (const std::string& option : OptionsOfHelp(help.output)) known.insert({command, option});
  }
  std::set<std::pair<std::string, std::string>> documented =
      OptionsOfManPage(ReadBytes(QP_SOURCE_DIR "/docs/qpsfx.1"), commands);
  for (const auto& pair : known) {
    EXPECT_TRUE(documented.count(pair))
        << "docs/qpsfx.1 does not document " << pair.second << " of " << pair.first;
  }
  for (const auto& pair : documented) {
    EXPECT_TRUE(known.count(pair)) << "docs/qpsfx.1 documents " << pair.second << " for "
                                   << pair.first << ", which does not take it";
  }
}

// At a terminal the prompt counts the tries; a wrong answer to all three is
// named once. An SFX file is never written onto the terminal.
TEST_F(QpsfxCliTest, OnATerminalThePromptCountsTriesAndNamesAWrongPassword) {
#ifdef QP_QPSFX_UNDER_WINE
  GTEST_SKIP() << "Wine paints a Windows console program's screen onto the pseudo-terminal, "
                  "with cursor moves between the characters, so the prompt's text is never "
                  "seen whole";
#endif
  RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(dir / "enc.exe") + " --password-file " +
                         Quote(dir / "pw.txt") + " -C " + Quote(dir / "src") + " readme.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  {
    PtyRun run("exec " + Qpsfx() + " test " + Quote(dir / "enc.exe"));
    for (const char* prompt : {"Enter password (try 1 of 3): ", "Enter password (try 2 of 3): ",
                               "Enter password (try 3 of 3): "}) {
      ASSERT_TRUE(run.WaitFor(prompt)) << run.output();
      run.Type("guess\n");
    }
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_NE(run.output().find("qpsfx: error: wrong password for readme.txt (3 tries)"),
              std::string::npos)
        << run.output();
    EXPECT_EQ(run.output().find("guess"), std::string::npos) << "echoed: " << run.output();
  }
  {
    PtyRun run("exec " + Qpsfx() + " test " + Quote(dir / "enc.exe"));
    ASSERT_TRUE(run.WaitFor("Enter password (try 1 of 3): ")) << run.output();
    run.Type("guess\n");
    ASSERT_TRUE(run.WaitFor("Enter password (try 2 of 3): ")) << run.output();
    run.Type("secret\n");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.output().find("OK      readme.txt"), std::string::npos) << run.output();
  }
  {
    PtyRun run("exec " + Qpsfx() + " create -o - -C " + Quote(dir / "src") + " readme.txt");
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_NE(run.output().find("qpsfx: error: -o - writes the SFX file to standard output, "
                                "which is a terminal"),
              std::string::npos)
        << run.output();
  }
}

// The progress line follows the compressed input within an entry. The program
// is held (SIGSTOP) longer than the line's redraw interval again and again, so
// that it draws at its next read whatever the machine's speed.
TEST_F(QpsfxCliTest, ProgressLineMovesWithinOneLargeEntryOnATerminalOnly) {
#ifdef QP_QPSFX_UNDER_WINE
  GTEST_SKIP() << "Wine gives a Windows console program no pseudo-terminal of its own: it "
                  "paints its console onto the terminal, so the line cannot be read back";
#endif
  const size_t kEntrySize = 32u << 20;
  std::string sfx = dir / "big.exe";
  WriteBytes(sfx, BuildSfx("", BuildZip({Entry("big.bin", RandomBytes(kEntrySize, 5), 0)}).bytes));
  PtyRun run("exec " + Qpsfx() + " test " + Quote(sfx));
  ASSERT_TRUE(run.WaitFor("MB/s")) << run.output();
  const auto kHeld = std::chrono::milliseconds(250);
  const auto kFree = std::chrono::milliseconds(3);
  const int kMostRounds = 400;
  for (int round = 0; round < kMostRounds; ++round) {
    kill(run.pid(), SIGSTOP);
    std::this_thread::sleep_for(kHeld);
    kill(run.pid(), SIGCONT);
    std::this_thread::sleep_for(kFree);
    if (!run.ReadSome(0) || run.output().find("OK      big.bin") != std::string::npos) break;
  }
  EXPECT_EQ(run.Finish(), 0);
  // Lines "1 entries, 3.5 of 32.0 MB, ..." with the part done inside the entry.
  std::regex line(R"(1 entries, ([0-9.]+) of ([0-9.]+) MB)");
  std::set<std::string> within;
  const std::string& shown = run.output();
  for (std::sregex_iterator it(shown.begin(), shown.end(), line), end; it != end; ++it) {
    double done = std::stod((*it)[1]);
    if (done > 0.1 && done < std::stod((*it)[2]) - 0.1) within.insert((*it)[1]);
  }
  EXPECT_GE(within.size(), 2u) << shown;
  EXPECT_NE(shown.find("OK      big.bin"), std::string::npos) << shown;

  // Nothing is drawn where standard error is no terminal.
  RunResult piped = Shell(Qpsfx() + " test " + Quote(sfx));
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, "OK      big.bin\n");
}

#else

TEST(QpsfxCliTest, NeedsTheHostTool) {
  GTEST_SKIP() << "built without the stub (QP_WITH_STUB=OFF), so without qpsfx";
}

#endif

}  // namespace
