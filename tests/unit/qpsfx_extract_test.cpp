// qpsfx list, extract and test, run as the program a distributor runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

#ifdef QP_QPSFX

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Result of one qpsfx run: the exit status as the shell reports it, and the whole of standard
// output and standard error, read back from files once the run is over.
class QpsfxTest : public ::testing::Test {
 protected:
  // Runs qpsfx with arguments (already quoted for the shell), stdin from /dev/null.
  Outcome Qpsfx(const std::string& arguments) {
    // Output goes to files in dir rather than pipes, so a run that writes a lot never waits on a
    // reader; each call overwrites the stdout and stderr files of the call before.
    std::string command = "TMPDIR='" + tmp + "' " + QP_QPSFX + " " + arguments + " >'" +
                          (dir / "stdout") + "' 2>'" + (dir / "stderr") + "' </dev/null";
    // Tests compare this status to qpsfx's exit codes: 0 when all went well, 1 when some entries
    // or headers failed, 2 when the command or the archive could not be used at all.
    Outcome run{RunCommand(command), "", ""};
    run.out = ReadBytes(dir / "stdout");
    run.err = ReadBytes(dir / "stderr");
    return run;
  }
  // Every call writes the same test.exe, so building a second SFX replaces the first; the path
  // comes back single-quoted, ready to splice into Qpsfx arguments, and block is the configuration
  // block passed on to BuildSfx.
  std::string MakeSfx(const std::vector<ZipEntrySpec>& entries, const std::string& block = "") {
    std::string path = dir / "test.exe";
    WriteBytes(path, BuildSfx(block, BuildZip(entries).bytes));
    return "'" + path + "'";
  }
  void SetUp() override {
    // tmp must exist before any run, since it is given as TMPDIR and later tests check that it is
    // empty.
    ResetTestUi();  // links the test side of the seam, which OpenSfx needs
    RunCommand("mkdir -p '" + tmp + "'");
  }

  TempDir dir;
  std::string tmp = dir / "tmp";
  std::string out = dir / "out";
};

TEST_F(QpsfxTest, ListPrintsTheStubsListAndReportsBadFiles) {
  // Entries are given unsorted, with a folder and a repeated name; the expected list keeps both
  // copies of b.txt and puts a.txt before A/, which fits a case-insensitive order in which '.'
  // sorts below '/'.
  std::string sfx = MakeSfx({Entry("b.txt", "b", kStored), Entry("A/", "", kStored),
                             Entry("a.txt", "a", kStored), Entry("b.txt", "again", kStored)});
  Outcome run = Qpsfx("list " + sfx);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "a.txt\nA/\nb.txt\nb.txt\n");
  EXPECT_EQ(run.err, "");

  // Bytes that are no header follow the entries, so list still prints a.txt but ends with a
  // warning and exit 1.
  WriteBytes(dir / "damaged.exe",
             BuildSfx("", BuildZip({Entry("a.txt", "a", kStored)}, false).bytes + "not a header"));
  run = Qpsfx("list '" + (dir / "damaged.exe") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "a.txt\n");
  EXPECT_EQ(run.err, "qpsfx: warning: Cannot read archive header\n");

  // An archive that cannot be opened exits 2, and the message carries the system's reason in
  // parentheses.
  run = Qpsfx("list '" + (dir / "missing.exe") + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qpsfx: error: Cannot open file " + (dir / "missing.exe") +
                         " (No such file or directory)\n");
}

// Names are shown, not obeyed: their control characters reach the terminal
// escaped, from every human-readable output; --json keeps its own escaping.
TEST_F(QpsfxTest, ControlCharactersOfNamesAreShownEscaped) {
  std::string sfx =
      MakeSfx({Entry("\x1b]0;owned\x07\x1b[2J\x7f.txt", "x", kStored), Entry("caf\xc2\x9b"
                                                                             "e.txt",
                                                                             "y", kStored)});
  // The form expected on the terminal: each control byte becomes backslash, x and two hex digits,
  // and the printable bytes stay as they are.
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J\\x7f.txt";
  for (const std::string& command :
       {std::string("list"), std::string("list -l"), std::string("info"), std::string("test"),
        "extract -v -d '" + (dir / "out") + "'"}) {
    SCOPED_TRACE(command);
    Outcome run = Qpsfx(command + " " + sfx);
    // Output is joined because some commands report names on standard output and others on
    // standard error.
    std::string said = run.out + run.err;
    EXPECT_NE(said.find(shown), std::string::npos) << said;
    // Every byte that reaches the terminal must be a newline or at least 0x20, and never 0x7f.
    for (char c : said) {
      EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << +c;
      EXPECT_NE(c, '\x7f');
    }
    // The two-byte sequence in the second name must not pass through raw either.
    EXPECT_EQ(said.find("\xc2\x9b"), std::string::npos) << said;
  }
  // The JSON list escapes the same bytes its own way, as backslash-u with four hex digits.
  Outcome run = Qpsfx("list --json " + sfx);
  EXPECT_NE(run.out.find("\\u001b]0;owned\\u0007\\u001b[2J"), std::string::npos) << run.out;
}

TEST_F(QpsfxTest, ExtractWritesEveryEntryOrTheNamedOnes) {
  // RandomBytes with the same arguments gives the same bytes, which the comparison with a second
  // call further down relies on.
  std::string text = TextLikeBytes(200000, 7);
  std::string sfx =
      MakeSfx({Entry("docs/", "", kStored), Entry("docs/readme.txt", text, kDeflated),
               Entry("bin/tool.bin", RandomBytes(3000, 8), kStored), Entry("x.txt", "x", kStored)});
  // The -d option may follow the archive path; the summary line is the stub's own wording.
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "All files have been extracted successful.\n");
  EXPECT_EQ(ReadBytes(out + "/docs/readme.txt"), text);
  EXPECT_EQ(ReadBytes(out + "/bin/tool.bin"), RandomBytes(3000, 8));

  std::string only = dir / "only";
  // X.TXT selects x.txt, so names match without regard to case, and the file is written under the
  // entry's own name; bin/ is made for tool.bin although it is not named, while docs/ is not.
  run = Qpsfx("extract " + sfx + " -d '" + only + "' X.TXT bin/tool.bin");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(only + "/x.txt"), "x");
  EXPECT_TRUE(FileExists(only + "/bin/tool.bin"));
  EXPECT_FALSE(FileExists(only + "/docs"));

  // A name that matches no entry exits 2 with its own message.
  run = Qpsfx("extract " + sfx + " -d '" + only + "' nothing.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qpsfx: error: no entry matches nothing.txt\n");
  // Asking for --overwrite and --skip-existing together exits 2, as does an archive that does not
  // exist.
  EXPECT_EQ(Qpsfx("extract " + sfx + " --overwrite --skip-existing").status, 2);
  EXPECT_EQ(Qpsfx("extract '" + (dir / "missing.exe") + "'").status, 2);
}

// UTF-8 names are listed in UTF-8 and can be named so; the file on disk bears the
// name in UTF-8, as the stub's does on a Windows that takes UTF-8.
TEST_F(QpsfxTest, Utf8NamesAreListedAndNamedInUtf8) {
  ZipEntrySpec cafe = Entry("Caf\xC3\xA9.txt", "c", kStored);
  // The flag marks the entry's name as UTF-8.
  cafe.flags = kUtf8NameFlag;
  std::string sfx = MakeSfx({cafe, Entry("x.txt", "x", kStored)});
  Outcome run = Qpsfx("list " + sfx);
  EXPECT_EQ(run.out, "Caf\xC3\xA9.txt\nx.txt\n");
  // Only the ASCII letters differ in case from the stored name; the other bytes are the same, and
  // only that entry is written.
  run = Qpsfx("extract " + sfx + " -d '" + out + "' 'CAF\xC3\xA9.txt'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(out + "/Caf\xC3\xA9.txt"), "c");
  EXPECT_FALSE(FileExists(out + "/x.txt"));
}

// Every name reaches the disk and the JSON list as valid UTF-8: marked names as
// they are, raw names from code page 1252 or the one --codepage names; a name
// that is not valid UTF-8 is refused and listed with its bytes escaped.
TEST_F(QpsfxTest, NamesOnDiskAndInJsonAreUtf8) {
  // Both checks below run Python scripts, so the test is skipped where python3 is absent.
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is missing";
  auto utf8 = [](const std::string& name) {
    ZipEntrySpec entry = Entry(name, "u", kStored);
    entry.flags = kUtf8NameFlag;
    return entry;
  };
  // Three names are marked UTF-8, the last one being the invalid name the comment above speaks of,
  // and two raw names take their meaning from the code page.
  std::string sfx =
      MakeSfx({utf8("\xCE\xA9mega.txt"), utf8("\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80.txt"),
               Entry("na\xEFve.txt", "r", kStored), Entry("\x95\x5C.txt", "s", kStored),
               utf8("bad\xE9.txt")});
  // codePage is appended to the command line as it stands; rawNames holds two quoted JSON strings
  // joined by ", ", split apart below.
  struct Case {
    const char* codePage;
    std::string rawNames;  // the two raw names as listed
  } cases[] = {
      {"", "\"na\xC3\xAFve.txt\", \"\xE2\x80\xA2\\\\.txt\""},
      {" --codepage 932", "\"na\\\\xEFve.txt\", \"\xE8\xA1\xA8.txt\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    // Each case gets its own folder, so the name check of one case never sees the files of the
    // other.
    std::string target = out + "/" + (c.codePage[0] ? "cp932" : "cp1252");
    Outcome run = Qpsfx("extract " + sfx + c.codePage + " -d '" + target + "'");
    // Exit 1 comes from the invalid name being refused, while the other entries are still written.
    EXPECT_EQ(run.status, 1) << run.err;
    // Every name on disk decodes as UTF-8 and round-trips through the file system.
    std::string check =
        "import os, sys\n"
        "for root, dirs, files in os.walk(os.fsencode(sys.argv[1])):\n"
        "    for n in dirs + files:\n"
        "        assert os.fsencode(n.decode('utf-8', 'strict')) == n, n\n"
        "        print(n.decode())\n";
    WriteBytes(dir / "check.py", check);
    EXPECT_EQ(RunCommand("python3 '" + (dir / "check.py") + "' '" + target + "' > '" +
                         (dir / "names.txt") + "'"),
              0);
    std::string names = ReadBytes(dir / "names.txt");
    EXPECT_NE(names.find("\xCE\xA9mega.txt\n"), std::string::npos) << names;
    EXPECT_NE(names.find("\xF0\x9F\x98\x80.txt\n"), std::string::npos) << names;
    // list --json parses with a strict UTF-8 decoder and gives the true names.
    run = Qpsfx("list --json " + sfx + c.codePage);
    WriteBytes(dir / "list.json", run.out);
    // The script prints the sorted names as JSON without the outer brackets and keeps non-ASCII
    // text literal, so the finds below can match quoted names byte for byte.
    std::string decode =
        "import json, sys\n"
        "names = [e['name'] for e in json.loads(open(sys.argv[1], 'rb').read().decode('utf-8', "
        "'strict'))]\n"
        "print(json.dumps(sorted(names), ensure_ascii=False)[1:-1])\n";
    WriteBytes(dir / "decode.py", decode);
    EXPECT_EQ(RunCommand("python3 '" + (dir / "decode.py") + "' '" + (dir / "list.json") + "' > '" +
                         (dir / "decoded.txt") + "'"),
              0);
    std::string decoded = ReadBytes(dir / "decoded.txt");
    EXPECT_NE(decoded.find("\"\xCE\xA9mega.txt\""), std::string::npos) << decoded;
    // The invalid name is listed with its bytes escaped; the doubled backslash is how json.dumps
    // writes the single backslash that qpsfx emitted.
    EXPECT_NE(decoded.find("\"bad\\\\xE9.txt\""), std::string::npos) << decoded;
    // The part of rawNames before the comma is the first raw name, and the part after ", " is the
    // second.
    EXPECT_NE(decoded.find(c.rawNames.substr(0, c.rawNames.find(','))), std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find(c.rawNames.substr(c.rawNames.find(',') + 2)), std::string::npos)
        << decoded;
  }
}

TEST_F(QpsfxTest, ExtractFailuresExitOneWithTheStubsMessages) {
  ZipEntrySpec bad = Entry("bad.txt", "data", kStored);
  // A CRC that does not match the data makes this entry fail while the others go on.
  bad.crc = 1;
  std::string sfx =
      MakeSfx({Entry("good.txt", "g", kStored), bad, Entry("../up.txt", "u", kStored)});
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "'");
  EXPECT_EQ(run.status, 1);
  // The path warning comes first, then a not-extracted line per failed entry in listing order,
  // with ../up.txt before bad.txt, then the stub's closing error.
  EXPECT_EQ(run.err,
            "qpsfx: warning: Invalid filename ../up.txt\n"
            "qpsfx: error: not extracted: ../up.txt\n"
            "qpsfx: error: not extracted: bad.txt\n"
            "qpsfx: error: Couldn't get extracted the selected files.\n");
  EXPECT_EQ(ReadBytes(out + "/good.txt"), "g");
  // The entry climbing out of the target must not be written to dir, the folder above out.
  EXPECT_FALSE(FileExists(dir / "up.txt"));
}

// The lines per entry come first, then the stub's summary, then what was skipped.
TEST_F(QpsfxTest, SummaryFollowsTheLinesPerEntryAndCountsSkippedFiles) {
  // Going by the overwrite test below, 0x0A starts with the overwrite box checked, so the first
  // run replaces nothing yet writes everything.
  std::string sfx = MakeSfx({Entry("a.txt", "new", kStored), Entry("d/", "", kStored),
                             Entry("d/b.txt", "new", kDeflated)},
                            BuildConfigBlock(0x0A, "", "", ""));
  Outcome run = Qpsfx("extract -v " + sfx + " -d '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "extracted a.txt\nextracted d/\nextracted d/b.txt\n"
            "All files have been extracted successful.\n");
  WriteBytes(out + "/a.txt", "old");
  // a.txt is rewritten first so that it differs from the archive; d/b.txt exists from the first
  // run, so both files are skipped and counted as 2, while the folder d/ is reported as extracted
  // and not counted.
  run = Qpsfx("extract -v --skip-existing " + sfx + " -d '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "skipped (it exists) a.txt\nextracted d/\nskipped (it exists) d/b.txt\n"
            "All files have been extracted successful.\n"
            "2 existing files skipped (--overwrite replaces them)\n");
  EXPECT_EQ(ReadBytes(out + "/a.txt"), "old");
}

// -o - puts the SFX file on standard output and the summary on standard error.
TEST_F(QpsfxTest, OutputToStandardOutputKeepsTheSummaryApart) {
  std::string zip = dir / "in.zip";
  WriteBytes(zip, BuildZip({Entry("a.txt", "a", kStored)}).bytes);
  // The SFX goes to standard output, so the summary names "-" as its output, with the entry count,
  // the source and a size equal to the bytes read from standard output.
  Outcome run = Qpsfx("wrap -o - '" + zip + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "-: 1 entries from " + zip + ", " + std::to_string(run.out.size()) + " bytes\n");
  // The piped bytes form a working SFX that list can read.
  WriteBytes(dir / "piped.exe", run.out);
  run = Qpsfx("list '" + (dir / "piped.exe") + "'");
  EXPECT_EQ(run.out, "a.txt\n");
}

TEST_F(QpsfxTest, OverwritePolicyDefaultsToTheConfigurationBlock) {
  struct Case {
    uint8_t flags;
    const char* option;
    const char* expected;
  };
  // An explicit option overrides the flags in the block; with no option, the block's flags decide.
  const Case cases[] = {
      {0x0A, "", "new"},                 // the box starts checked: overwrite
      {0x02, "", "old"},                 // it starts unchecked: skip
      {0x02, "--overwrite", "new"},      //
      {0x0A, "--skip-existing", "old"},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + c.option);
    std::string sfx =
        MakeSfx({Entry("f.txt", "new", kStored)}, BuildConfigBlock(c.flags, "", "", ""));
    // out is remade and f.txt reset to "old" on each pass, so each case starts from the same
    // state.
    RunCommand("mkdir -p '" + out + "'");
    WriteBytes(out + "/f.txt", "old");
    Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "' " + c.option);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(out + "/f.txt"), c.expected);
  }
}

TEST_F(QpsfxTest, PasswordFromTheOptionOrAnEmptyAnswerWithoutTerminal) {
  ZipEntrySpec locked = Entry("locked.txt", "secret data", kDeflated);
  locked.password = "pw";
  std::string sfx = MakeSfx({Entry("open.txt", "o", kStored), locked});
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "' --password pw");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(out + "/locked.txt"), "secret data");

  // A wrong password is refused after three tries; with no option and standard input from
  // /dev/null, there is no terminal, so qpsfx stops with a message instead of asking.
  const struct {
    const char* option;
    const char* said;
  } cases[] = {
      {"--password wrong", "qpsfx: error: wrong password for locked.txt (3 tries)\n"},
      {"",
       "qpsfx: error: locked.txt is encrypted, and there is no terminal to ask for its "
       "password: give it with --password-file FILE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    std::string other = dir / "other";
    run = Qpsfx("extract " + sfx + " -d '" + other + "' " + c.option);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.said);
    // In both cases the encrypted entry leaves no file behind.
    EXPECT_FALSE(FileExists(other + "/locked.txt"));
  }
}

// The transcript holds what the stub's user would see, list walk included; the
// answers go to the prompts in order, the last one again once used up.
TEST_F(QpsfxTest, TranscriptAndPasswordsInOrder) {
  ZipEntrySpec first = Entry("first.txt", "one", kDeflated);
  first.password = "right";
  ZipEntrySpec second = Entry("second.txt", "two", kDeflated);
  second.password = "other";
  std::string block = BuildConfigBlock(0x0A, "", "", "setup.exe");
  std::string sfx = MakeSfx(
      {first, Entry("../up.txt", "x", kStored), second, Entry("b\"q.txt", "q", kStored)}, block);
  std::string transcript = dir / "transcript.txt";
  // The answers are used in order: '' fails and right opens first.txt, making two password lines;
  // then the last answer, wrong, is given three times for second.txt, making three more.
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "' --transcript '" + transcript +
                      "' --password '' --password right --password wrong");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(out + "/first.txt"), "one");
  // There is no run line because the extraction did not complete; the selected lines follow
  // listing order and escape the quote inside b"q.txt.
  EXPECT_EQ(ReadBytes(transcript),
            "password\npassword\n"
            "message warning \"Invalid filename ../up.txt\"\n"
            "password\npassword\npassword\n"
            "selected \"../up.txt\"\nselected \"b\\\"q.txt\"\nselected \"second.txt\"\n");

  // A complete extraction with a run command: its start is the last line.
  sfx = MakeSfx({Entry("a.txt", "a", kStored)}, block);
  // The transcript is written afresh and not appended to, so only this run's two lines remain.
  run = Qpsfx("extract " + sfx + " -d '" + dir / "again" + "' --transcript '" + transcript + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(transcript),
            "message information \"All files have been extracted successful.\"\nrun\n");
}

TEST_F(QpsfxTest, RunCommandIsPrintedOnlyAfterACompleteExtraction) {
  // "|" divides program from parameters, and each "##" becomes the -d folder with a backslash:
  // out/ given with a slash still yields out\setup.exe and the parameters "/S out\".
  std::string block = BuildConfigBlock(0x0A, "", "", "##setup.exe|/S ##");
  std::string sfx = MakeSfx({Entry("setup.exe", "MZ", kStored)}, block);
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "/'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "All files have been extracted successful.\nthe SFX file would start: \"" +
                         out + "\\setup.exe\" with parameters \"/S " + out + "\\\"\n");

  // When the only entry fails its CRC, nothing is printed on standard output, so no run line
  // appears.
  ZipEntrySpec bad = Entry("setup.exe", "MZ", kStored);
  bad.crc = 1;
  sfx = MakeSfx({bad}, block);
  run = Qpsfx("extract " + sfx + " -d '" + out + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

// The stub's private folder for "##" is not the host tool's business: the
// entries and the run command's "##" go to -d, and the temporary folder stays empty.
TEST_F(QpsfxTest, ExtractIgnoresTheDefaultFolderHashHash) {
  std::string sfx =
      MakeSfx({Entry("setup.exe", "MZ", kStored)}, BuildConfigBlock(0x0A, "", "##", "##setup.exe"));
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(out + "/setup.exe"), "MZ");
  EXPECT_EQ(run.out, "All files have been extracted successful.\nthe SFX file would start: \"" +
                         out + "\\setup.exe\"\n");
  // An empty ls -A output makes test -z succeed, which shows nothing was put in TMPDIR.
  EXPECT_EQ(RunCommand("test -z \"$(ls -A '" + tmp + "')\""), 0);
}

TEST_F(QpsfxTest, TestChecksEveryEntryAndLeavesNothingBehind) {
  ZipEntrySpec bad = Entry("bad.bin", RandomBytes(1000, 3), kDeflated);
  bad.crc = 7;
  ZipEntrySpec locked = Entry("locked.txt", "l", kStored);
  locked.password = "pw";
  std::string good = MakeSfx(
      {Entry("a/b.txt", TextLikeBytes(50000, 2), kDeflated), Entry("a/", "", kStored), locked});
  Outcome run = Qpsfx("test " + good + " --password pw");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "OK      a/\nOK      a/b.txt\nOK      locked.txt\n");

  // This replaces the good archive in test.exe; c:evil is refused as a filename by test just as it
  // would be by extract.
  std::string broken =
      MakeSfx({bad, Entry("c:evil", "e", kStored), Entry("fine.txt", "f", kStored)});
  run = Qpsfx("test " + broken);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "FAILED  bad.bin: CRC-32 mismatch\n"
            "FAILED  c:evil: Invalid filename c:evil\n"
            "OK      fine.txt\n");
  EXPECT_EQ(RunCommand("test -z \"$(ls -A '" + tmp + "')\""), 0);

  // No disk is involved: a TMPDIR that cannot hold a folder, or whose name holds
  // a quote, changes nothing.
  std::string verdict = run.out;
  // The first TMPDIR is a regular file, created just below, so no folder can be made under it; the
  // second name holds a single quote and a semicolon.
  for (const std::string& place : {tmp + "/file", tmp + "/it's; touch pwned"}) {
    SCOPED_TRACE(place);
    WriteBytes(tmp + "/file", "not a folder");
    // Double quotes are needed here because the second place holds a single quote.
    std::string command = "TMPDIR=\"" + place + "\" " + QP_QPSFX + " test " + broken + " >'" +
                          (dir / "stdout") + "' 2>/dev/null";
    EXPECT_EQ(RunCommand(command), 1);
    EXPECT_EQ(ReadBytes(dir / "stdout"), verdict);
    // A file named pwned must not appear in the working directory.
    EXPECT_FALSE(FileExists("pwned"));
  }
}

TEST_F(QpsfxTest, ExtractOfAnArchiveWithoutEntriesSaysSo) {
  // An archive with no entries is treated as having no readable header: a warning and exit 1.
  WriteBytes(dir / "empty.exe", BuildSfx("", BuildZip({}).bytes));
  Outcome run = Qpsfx("extract '" + (dir / "empty.exe") + "' -d '" + out + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qpsfx: warning: Cannot read archive header\n");
}

// An interrupted download: the entries behind the cut are lost, and every
// reading command says so.
TEST_F(QpsfxTest, ArchiveCutAtAHeaderFailsEveryReadingCommand) {
  std::vector<ZipEntrySpec> entries = {Entry("a.txt", "a", kStored), Entry("b.txt", "b", kStored)};
  ZipLayout zip = BuildZip(entries);
  std::string sfx = dir / "cut.exe";
  // headerOffsets[1] is where the second entry's header begins, so the cut keeps a.txt whole and
  // loses b.txt.
  WriteBytes(sfx, BuildSfx("", zip.bytes.substr(0, zip.headerOffsets[1])));
  Outcome run = Qpsfx("list '" + sfx + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qpsfx: warning: Cannot read archive header\n");
  run = Qpsfx("test '" + sfx + "'");
  EXPECT_EQ(run.status, 1);
  // test still checks and passes a.txt before failing on the cut.
  EXPECT_EQ(run.out, "OK      a.txt\n");
  run = Qpsfx("extract '" + sfx + "' -d '" + out + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qpsfx: error: Couldn't get extracted the selected files.\n");
}

TEST_F(QpsfxTest, ExtractNeverFollowsALinkBelowTheTarget) {
  std::string elsewhere = dir / "elsewhere";
  RunCommand("mkdir -p '" + elsewhere + "' '" + out + "'");
  WriteBytes(elsewhere + "/x.txt", "far end");
  // out/data links to a folder outside out, and out/x.txt links to a file outside out.
  RunCommand("ln -s '" + elsewhere + "' '" + out + "/data'");
  RunCommand("ln -s '" + elsewhere + "/x.txt' '" + out + "/x.txt'");
  std::string sfx =
      MakeSfx({Entry("x.txt", "new x", kStored), Entry("data/x.txt", "evil", kStored)});
  // With --overwrite, x.txt replaces the link itself with a regular file, leaving the far file as
  // it was; data/x.txt is refused with a directory error.
  Outcome run = Qpsfx("extract " + sfx + " -d '" + out + "' --overwrite");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qpsfx: warning: Error in directory " + out +
                         "/data\n"
                         "qpsfx: error: not extracted: data/x.txt\n"
                         "qpsfx: error: Couldn't get extracted the selected files.\n");
  EXPECT_EQ(ReadBytes(elsewhere + "/x.txt"), "far end");
  EXPECT_EQ(ReadBytes(out + "/x.txt"), "new x");
  EXPECT_EQ(RunCommand("test ! -L '" + out + "/x.txt'"), 0);

  // The target folder itself may be a link.
  std::string linked = dir / "linked";
  RunCommand("ln -s '" + elsewhere + "' '" + linked + "'");
  // A link given as -d itself is followed, so sub/y.txt lands under elsewhere.
  run = Qpsfx("extract " + MakeSfx({Entry("sub/y.txt", "y", kStored)}) + " -d '" + linked + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(elsewhere + "/sub/y.txt"), "y");
}

// A real disk that fills up: the entry fails, its name stays free, and the
// system's reason is given. Needs root and a mountable tmpfs.
TEST_F(QpsfxTest, ExtractIntoAFullDiskFailsWithTheReason) {
  std::string small = dir / "small";
  RunCommand("mkdir -p '" + small + "'");
  // A 1 MiB tmpfs gives a real "No space left on device"; without root or tmpfs the test is
  // skipped.
  if (geteuid() != 0 || RunCommand("mount -t tmpfs -o size=1m tmpfs '" + small + "'") != 0) {
    GTEST_SKIP() << "needs root and tmpfs";
  }
  std::string sfx = MakeSfx(
      {Entry("fits.txt", "f", kStored), Entry("big.txt", TextLikeBytes(3000000, 5), kDeflated)});
  Outcome run = Qpsfx("extract " + sfx + " -d '" + small + "'");
  // The folder is listed before umount, since its contents vanish once the tmpfs is gone.
  RunCommand("ls -A '" + small + "' >'" + (dir / "listing") + "'");
  RunCommand("umount '" + small + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "qpsfx: error: not extracted: big.txt (No space left on device)\n"
            "qpsfx: error: Couldn't get extracted the selected files.\n");
  // Only fits.txt remains, so the failed big.txt left no partial file.
  EXPECT_EQ(ReadBytes(dir / "listing"), "fits.txt\n");
}

// Starts qpsfx with arguments, waits until a file matching pattern exists,
// sends signal and returns the exit status as the shell reports it.
int InterruptWhen(const std::vector<std::string>& arguments, const std::string& pattern,
                  int signal) {
  // posix_spawn takes non-const char pointers, so the arguments are copied into strings the vector
  // may point into.
  std::vector<char*> argv;
  std::string program = QP_QPSFX;
  argv.push_back(&program[0]);
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error goes to /dev/null, while standard output is inherited from the test.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child;
  // posix_spawn runs the path in argv[0] as given, without a PATH search.
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  // The wait is up to 20000 polls of at least 1 ms each, about 20 s or more; the signal is sent
  // even if the file never appears.
  const int kPolls = 20000;
  // The pattern is expanded by the shell, so it may hold globs or a $(...) command.
  for (int i = 0; i < kPolls && RunCommand("ls " + pattern + " >/dev/null 2>&1") != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  // A death by signal is encoded the shell's way: 128 plus the signal number.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(QpsfxTest, InterruptedCommandsLeaveNoTemporaryFile) {
  // 400 shifted left 20 and then right 2 is 104857600 bytes, 100 MiB, enough for the run to still
  // be writing when the signal arrives.
  std::string big = TextLikeBytes(400u << 20 >> 2, 9);
  std::string sfx = dir / "big.exe";
  WriteBytes(sfx, BuildSfx("", BuildZip({Entry("big.txt", big, kDeflated)}).bytes));
  WriteBytes(dir / "input.txt", TextLikeBytes(4u << 20, 3));
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // A new name is written in place and removed; an existing one is written to
    // a temporary file, which is removed, and keeps its old content.
    for (bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "over an existing file" : "new name");
      RunCommand("rm -rf '" + out + "' && mkdir -p '" + out + "'");
      if (existing) WriteBytes(out + "/big.txt", "old");
      // A new name is watched under its own name; over an existing file, the watch is on the
      // temporary qp*.tmp file.
      std::string inFlight = existing ? "qp*.tmp" : "big.txt";
      // Only once the file has grown is the walk surely writing it.
      EXPECT_EQ(InterruptWhen({"extract", sfx, "-d", out, "--overwrite"},
                              "$(find '" + out + "' -name '" + inFlight + "' -size +1k)", signal),
                128 + signal);
      // Afterwards out holds exactly big.txt when it existed before, and nothing when it did not.
      EXPECT_EQ(
          RunCommand("test \"$(ls -A '" + out + "')\" = '" + (existing ? "big.txt" : "") + "'"), 0);
      if (existing) {
        EXPECT_EQ(ReadBytes(out + "/big.txt"), "old");
      }
    }

    std::string made = dir / "made.exe";
    // create writes through a temporary file named after the output with a qpsfx- part, which the
    // watch waits for.
    EXPECT_EQ(InterruptWhen({"create", "--best", "-q", "-o", made, "-C", dir.path, "input.txt"},
                            "'" + made + "'.qpsfx-*.tmp", signal),
              128 + signal);
    // No temporary qpsfx- file may remain in dir, and the unfinished output must not exist.
    EXPECT_EQ(RunCommand("test -z \"$(ls '" + dir.path + "' | grep qpsfx-)\""), 0);
    EXPECT_FALSE(FileExists(made));
  }
}

}  // namespace

#endif
