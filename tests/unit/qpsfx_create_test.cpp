// qpsfx create: what it packs comes back whole through the core's extraction, the
// file is a valid ZIP archive as it stands, the configuration block holds the
// options, the output is reproducible, and what the stub cannot extract is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "startup/stub_size.h"
#include "tests/unit/support/qpsfx_run.h"
#include "tests/unit/support/sfx_builder.h"

#ifdef QP_QPSFX

namespace {

// The configuration block starts where the stub's bytes end; the tests below expect 256 bytes of
// block and then the first local header here, or with --no-block the local header itself at this
// offset.
const size_t kBlockAt = kStubSize;

// A tree with what tends to break packers: an empty file, sizes around the 32 KB
// window, a few MB, random data that does not shrink, nesting, blanks in names
// and an empty folder.
void MakeTree(const TempDir& dir, const std::string& root, size_t bigSize = 3 << 20) {
  namespace fs = std::filesystem;
  // Only "empty folder" becomes an entry of its own, because a, a/b, a/b/c and "name with spaces"
  // all hold files, so the tree yields 8 file entries and 1 folder entry, the 9 entries the tests
  // count.
  fs::create_directories(dir / (root + "/a/b/c"));
  fs::create_directories(dir / (root + "/empty folder"));
  fs::create_directories(dir / (root + "/name with spaces"));
  // A zero-length file.
  WriteBytes(dir / (root + "/zero"), "");
  // These three sizes sit one below, at and one above 32768 bytes, and the middle one is random so
  // that it does not shrink.
  WriteBytes(dir / (root + "/a/32767.txt"), TextLikeBytes(32767, 1));
  WriteBytes(dir / (root + "/a/32768.bin"), RandomBytes(32768, 2));
  WriteBytes(dir / (root + "/a/b/32769.txt"), TextLikeBytes(32769, 3));
  WriteBytes(dir / (root + "/a/b/c/65536.txt"), std::string(65536, 'x'));
  // The default 3 << 20 is 3145728 bytes, the size the dry run lists for src/big.txt.
  WriteBytes(dir / (root + "/big.txt"), TextLikeBytes(bigSize, 4));
  WriteBytes(dir / (root + "/random.bin"), RandomBytes(1 << 20, 5));
  // This is 13 bytes with mixed line ends, and its path puts blanks in both the folder name and
  // the file name.
  WriteBytes(dir / (root + "/name with spaces/file with spaces.txt"), "hello\r\nworld\n");
}

// Runs Python's zipfile with z bound to the archive and returns the printed repr of the
// expression, with its trailing newline. The expression sits inside a single-quoted shell
// argument, so it must hold no single quote. EXPECT rather than ASSERT lets a failed run still
// return its output, so the caller's comparison shows the error text.
std::string ZipInfoOf(const std::string& file, const std::string& expression) {
  RunResult result = Shell(
      "python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(" +
      expression + ")' " + Quote(file));
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

class CreateRoundTrip : public ::testing::TestWithParam<std::string> {};

// Runs once without a password and once with one, then checks the stub prefix, the extracted tree,
// every ZIP reader and the entry count that info reports.
TEST_P(CreateRoundTrip, ExtractsTheSameTreeAndEveryReaderAcceptsIt) {
  TempDir dir;
  MakeTree(dir, "src");
  std::string password = GetParam();
  std::string sfx = dir / "out.exe";
  // -C makes the entry names relative to src, and "." packs its contents; --password is appended
  // only when the parameter is not empty.
  RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " -C " + Quote(dir / "src") +
                         " ." + (password.empty() ? "" : " --password " + Quote(password)));
  ASSERT_EQ(made.status, 0) << made.output;
  // The first kBlockAt bytes must be the stub file byte for byte: packing appends after it and
  // changes nothing inside it.
  EXPECT_EQ(ReadBytes(sfx).substr(0, kBlockAt), ReadBytes(QP_STUB_EXE));

  // ExtractSfx goes through the core's extraction, the same path the stub takes, so the tree must
  // come back complete with the password.
  RunResult extracted = ExtractSfx(sfx, dir / "out", password);
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(ReadTree(dir / "out"), ReadTree(dir / "src"));
  EXPECT_EQ(ZipReadersObject(sfx, password), "");

  // The stub's forward walk finds every entry: 8 files and the empty folder.
  RunResult info = Shell(Qpsfx() + " info " + Quote(sfx));
  // The leading newline ties the match to the start of a line, so a count such as "19 entries"
  // cannot pass.
  EXPECT_NE(info.output.find("\n9 entries"), std::string::npos) << info.output;
}

// The second password holds a blank, so it also exercises the quoting through the shell.
INSTANTIATE_TEST_SUITE_P(Passwords, CreateRoundTrip, ::testing::Values("", "s3cret pw"));

TEST(Create, NamesFollowThePathsAsGivenInSortedOrder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "src/sub/deeper");
  std::filesystem::create_directories(dir / "src/empty");
  WriteBytes(dir / "src/b.txt", "b");
  WriteBytes(dir / "src/a.txt", "a");
  WriteBytes(dir / "src/sub/deeper/z.txt", "z");
  WriteBytes(dir / "src/sub/c.txt", "c");
  WriteBytes(dir / "top.txt", "t");
  std::string sfx = dir / "out.exe";
  // "./src//" loses its "./" and doubled slashes in the names, and top.txt stays first: the
  // arguments keep their order, and only a folder's contents are sorted.
  RunResult made =
      Shell("cd " + Quote(dir.path) + " && " + Qpsfx() + " create -q -o out.exe top.txt ./src//");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(ZipInfoOf(sfx, "z.namelist()"),
            "['top.txt', 'src/a.txt', 'src/b.txt', 'src/empty/', 'src/sub/c.txt', "
            "'src/sub/deeper/z.txt']\n");
  // The same output file is written again. sub/deeper/z.txt comes before a.txt, so the arguments
  // are not sorted against each other.
  made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " -C " + Quote(dir / "src") +
               " sub/deeper a.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(ZipInfoOf(sfx, "z.namelist()"), "['sub/deeper/z.txt', 'a.txt']\n");
  // -C moves the PATHs, not the output.
  made = Shell("cd " + Quote(dir.path) + " && " + Qpsfx() + " create -q -o rel.exe -C src a.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(ZipInfoOf(dir / "rel.exe", "z.namelist()"), "['a.txt']\n");
  EXPECT_FALSE(FileExists(dir / "src/rel.exe"));
}

// compress_type 0 is stored and 8 is deflated, per the ZIP format. infolist follows the argument
// order one, random.bin, text.txt.
TEST(Create, DeflatesWhatShrinksAndStoresTheRest) {
  TempDir dir;
  WriteBytes(dir / "text.txt", TextLikeBytes(60000, 7));
  WriteBytes(dir / "random.bin", RandomBytes(40000, 8));
  WriteBytes(dir / "one", "1");
  const char* methods = "[i.compress_type for i in z.infolist()]";
  struct Case {
    std::string options;
    std::string methods;
  };
  // At every level the 1-byte file and the random data are stored, since deflating would not
  // shrink them; only --level 0 stores the text as well.
  for (const Case& c : std::vector<Case>{{"", "[0, 0, 8]\n"},
                                         {"--level 1", "[0, 0, 8]\n"},
                                         {"--level 0", "[0, 0, 0]\n"},
                                         {"--best --iterations 2", "[0, 0, 8]\n"}}) {
    std::string sfx = dir / "out.exe";
    RunResult made = Shell(Qpsfx() + " create -q " + c.options + " -o " + Quote(sfx) + " -C " +
                           Quote(dir.path) + " one random.bin text.txt");
    ASSERT_EQ(made.status, 0) << c.options << made.output;
    EXPECT_EQ(ZipInfoOf(sfx, methods), c.methods) << c.options;
    EXPECT_EQ(ZipReadersObject(sfx), "") << c.options;
  }
  // Each stronger setting gives a smaller file.
  auto sizeWith = [&](const std::string& options) {
    Shell(Qpsfx() + " create -q " + options + " -o " + Quote(dir / "s.exe") + " -C " +
          Quote(dir.path) + " text.txt");
    return ReadBytes(dir / "s.exe").size();
  };
  size_t fast = sizeWith("--level 1");
  size_t standard = sizeWith("");
  size_t best = sizeWith("--best --iterations 2");
  // The standard level must beat level 1 strictly; --best only has to be no larger than standard.
  EXPECT_LT(standard, fast);
  EXPECT_LE(best, standard);
}

TEST(Create, SameInputsGiveTheSameBytes) {
  TempDir dir;
  // A 100000-byte big.txt replaces the 3 MiB default for these repeated packs.
  MakeTree(dir, "src", 100000);
  // With --seed the encryption headers repeat, so the password run must also match byte for byte.
  for (std::string options : {"", "--password pw --seed 42"}) {
    std::string base = Qpsfx() + " create -q " + options + " -C " + Quote(dir.path) + " src -o ";
    ASSERT_EQ(Shell(base + Quote(dir / "1.exe")).status, 0);
    // The second run adds -j 1, and the output must not depend on that option.
    ASSERT_EQ(Shell(base + Quote(dir / "2.exe") + " -j 1").status, 0);
    EXPECT_EQ(ReadBytes(dir / "1.exe"), ReadBytes(dir / "2.exe")) << options;
  }
  // Without a seed the encryption headers come from the random source.
  std::string base = Qpsfx() + " create -q --password pw -C " + Quote(dir.path) + " src -o ";
  ASSERT_EQ(Shell(base + Quote(dir / "1.exe")).status, 0);
  ASSERT_EQ(Shell(base + Quote(dir / "2.exe")).status, 0);
  // The two unseeded password runs must differ, because their encryption headers do.
  EXPECT_NE(ReadBytes(dir / "1.exe"), ReadBytes(dir / "2.exe"));
}

// Files above the streaming size are read in pieces and deflated through a
// temporary file; the environment lowers that size so that small files take it.
TEST(Create, StreamsLargeFilesThatComeBackWholeTheSameEveryTime) {
  // Both 3 MiB files lie above the lowered threshold below, and the 1000-byte file stays under it,
  // so one archive mixes both paths.
  TempDir dir;
  std::filesystem::create_directories(dir / "src");
  WriteBytes(dir / "src/text.txt", TextLikeBytes(3 << 20, 11));
  WriteBytes(dir / "src/random.bin", RandomBytes(3 << 20, 12));
  WriteBytes(dir / "src/small.txt", TextLikeBytes(1000, 13));
  const char* methods = "[(i.filename, i.compress_type) for i in z.infolist()]";
  struct Case {
    std::string options;
    std::string password;
    std::string methods;
  } cases[] = {
      {"", "", "[('random.bin', 0), ('small.txt', 8), ('text.txt', 8)]\n"},
      {"--password pw --seed 7", "pw", "[('random.bin', 0), ('small.txt', 8), ('text.txt', 8)]\n"},
      {"--level 0", "", "[('random.bin', 0), ('small.txt', 0), ('text.txt', 0)]\n"},
      {"--best --iterations 1 --password pw --seed 7", "pw",
       "[('random.bin', 0), ('small.txt', 8), ('text.txt', 8)]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A fixed --mtime gives every run the same entry times, so whole.exe can differ from the
    // streamed output only in its packed data.
    std::string create = Qpsfx() + " create -q --mtime 2024-01-01 " + c.options + " -C " +
                         Quote(dir / "src") + " . -o ";
    // 1048576 is 1 MiB, so random.bin and text.txt take the streaming path and small.txt does not.
    std::string streamed = "QPSFX_TEST_STREAM_ABOVE=1048576 " + create;
    ASSERT_EQ(Shell(streamed + Quote(dir / "1.exe")).status, 0);
    ASSERT_EQ(Shell(streamed + Quote(dir / "2.exe") + " -j 1").status, 0);
    ASSERT_EQ(Shell(create + Quote(dir / "whole.exe")).status, 0);
    std::string bytes = ReadBytes(dir / "1.exe");
    EXPECT_EQ(bytes, ReadBytes(dir / "2.exe"));
    // At --level 0 every file is stored, so no difference from the whole-file path is required
    // there.
    if (c.options != "--level 0") {
      EXPECT_NE(bytes, ReadBytes(dir / "whole.exe"));
    }
    // The names come back sorted from the walk of "."; random.bin stays stored even when streamed.
    EXPECT_EQ(ZipInfoOf(dir / "1.exe", methods), c.methods);
    EXPECT_EQ(ZipReadersObject(dir / "1.exe", c.password), "");
    // Clears the previous case's extraction so that ReadTree sees only this case's files.
    std::filesystem::remove_all(dir / "out");
    RunResult extracted = ExtractSfx(dir / "1.exe", dir / "out", c.password);
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    EXPECT_EQ(ReadTree(dir / "out"), ReadTree(dir / "src"));
  }
}

TEST(Create, EntryTimesComeFromTheFilesOrOneFixedTime) {
  TempDir dir;
  WriteBytes(dir / "f.txt", "f");
  // The access time is left at zero; only the modification time matters to the entries.
  struct timespec times[2] = {{0, 0}, {1700000001, 0}};  // 2023-11-14 22:13:21 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f.txt").c_str(), times, 0), 0);
  const char* dateTime = "z.infolist()[0].date_time";
  std::string create =
      Qpsfx() + " create -q -o " + Quote(dir / "o.exe") + " -C " + Quote(dir.path) + " f.txt";
  struct Case {
    std::string prefix;
    std::string options;
    std::string expected;
  };
  // DOS times count seconds in steps of two, so :21 reads back as :20 and :07 as :06. Under
  // Asia/Tokyo, an epoch given to --mtime and SOURCE_DATE_EPOCH=1000000000 (2001-09-09 01:46:40
  // UTC) both come out as the UTC wall clock, not local time. The first case takes the file's own
  // time.
  for (const Case& c : std::vector<Case>{
           {"TZ=UTC ", "", "(2023, 11, 14, 22, 13, 20)\n"},
           {"TZ=UTC ", "--mtime 2001-02-03", "(2001, 2, 3, 0, 0, 0)\n"},
           {"TZ=UTC ", "--mtime '2001-02-03 04:05:07'", "(2001, 2, 3, 4, 5, 6)\n"},
           {"TZ=Asia/Tokyo ", "--mtime 1700000001", "(2023, 11, 14, 22, 13, 20)\n"},
           {"TZ=Asia/Tokyo SOURCE_DATE_EPOCH=1000000000 ", "", "(2001, 9, 9, 1, 46, 40)\n"}}) {
    RunResult made = Shell(c.prefix + create + " " + c.options);
    ASSERT_EQ(made.status, 0) << c.options << made.output;
    EXPECT_EQ(ZipInfoOf(dir / "o.exe", dateTime), c.expected) << c.prefix << c.options;
  }
}

// One expectation for the block: the options passed and the flags byte and three texts that
// BuildConfigBlock must turn into the same 256 bytes.
struct BlockCase {
  std::string options;
  uint8_t flags;
  std::string intro, folder, command;
};

TEST(Create, WritesTheConfigurationBlockTheOptionsAskFor) {
  TempDir dir;
  WriteBytes(dir / "f.txt", "f");
  WriteBytes(dir / "intro.txt", "Line one\nLine two\r\nLine three\n\n");
  // The default flags equal those of --overwrite. The intro file's line ends become CRLF and its
  // trailing blank lines are dropped. The last case's texts take 200 + 40 + 9 = 249 bytes, the
  // most the block holds; 250 is refused in the refusal test.
  std::vector<BlockCase> cases = {
      {"", 0x0A, "", "", ""},
      {"--overwrite", 0x0A, "", "", ""},
      {"--skip-existing", 0x02, "", "", ""},
      {"--no-file-list", 0x08, "", "", ""},
      {"--hide-overwrite --skip-existing", 0x06, "", "", ""},
      {"--temp-folder", 0x0A, "", "##", ""},
      {"--intro 'Hello there' --folder 'C:\\Program Files\\App' --run '##setup.exe|/q ##'", 0x0A,
       "Hello there", "C:\\Program Files\\App", "##setup.exe|/q ##"},
      {"--intro-file " + Quote(dir / "intro.txt"), 0x0A, "Line one\r\nLine two\r\nLine three", "",
       ""},
      {"--intro " + std::string(200, 'i') + " --folder " + std::string(40, 'f') + " --run " +
           std::string(9, 'r'),
       0x0A, std::string(200, 'i'), std::string(40, 'f'), std::string(9, 'r')},
  };
  for (const BlockCase& c : cases) {
    std::string sfx = dir / "o.exe";
    RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " " + c.options + " -C " +
                           Quote(dir.path) + " f.txt");
    ASSERT_EQ(made.status, 0) << c.options << made.output;
    std::string bytes = ReadBytes(sfx);
    // The whole 256-byte block must match, padding included.
    EXPECT_EQ(bytes.substr(kBlockAt, 256), BuildConfigBlock(c.flags, c.intro, c.folder, c.command))
        << c.options;
    // The first local header must follow the block directly, with no gap.
    EXPECT_EQ(bytes.substr(kBlockAt + 256, 4), std::string("PK\3\4", 4)) << c.options;
    EXPECT_EQ(ZipReadersObject(sfx), "") << c.options;
  }
  // What the stub reads back, through the core.
  RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(dir / "o.exe") +
                         " --intro Hi --temp-folder --run 'x.exe|##' --no-file-list -C " +
                         Quote(dir.path) + " f.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  RunResult info = Shell(Qpsfx() + " info " + Quote(dir / "o.exe"));
  EXPECT_NE(info.output.find("intro text         \"Hi\""), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("run command        program \"x.exe\", parameters \"##\""),
            std::string::npos);
  EXPECT_NE(info.output.find("file list button   hidden"), std::string::npos);
  // The archive base is the block's start plus its 256 bytes, so this literal holds while the stub
  // is 0x7C00 bytes long.
  EXPECT_NE(info.output.find("archiveBase: 0x7D00"), std::string::npos);

  made = Shell(Qpsfx() + " create -q --no-block -o " + Quote(dir / "o.exe") + " -C " +
               Quote(dir.path) + " f.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  // Without a block, the local header takes the block's place at kBlockAt and readers still accept
  // the file.
  EXPECT_EQ(ReadBytes(dir / "o.exe").substr(kBlockAt, 4), std::string("PK\3\4", 4));
  EXPECT_EQ(ZipReadersObject(dir / "o.exe"), "");
}

TEST(Create, RefusesWhatTheStubCannotHoldOrExtract) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "in/sub");
  WriteBytes(dir / "in/ok.txt", "ok");
  // A backslash is an ordinary character in a Linux file name, so this file can exist here.
  WriteBytes(dir / "back\\slash.txt", "b");
  fs::create_directories(dir / "case");
  WriteBytes(dir / "case/README", "1");
  WriteBytes(dir / "case/readme", "2");
  std::string deep = "d";
  while (deep.size() < 200) deep += "/abcdefghij";
  // deep is "d" plus 19 groups of "/abcdefghij", 1 + 19 × 11 = 210 characters, the first length at
  // or above 200.
  fs::create_directories(dir / deep);
  WriteBytes(dir / (deep + "/f.txt"), "deep");
  {
    FILE* big = fopen((dir / "big.bin").c_str(), "wb");
    ASSERT_NE(big, nullptr);
    // 0x80000000 bytes is exactly 2 GiB, the smallest size the stub's "below 2 GiB" rule refuses.
    ASSERT_EQ(ftruncate(fileno(big), 0x80000000LL), 0);  // sparse: no disk space needed
    fclose(big);
  }
  struct Case {
    std::string arguments;
    std::string message;
  };
  // The ".." case climbs out and back into the test folder itself and is refused for the component
  // alone. 200 + 40 + 10 = 250 bytes of texts is one too many. An 80-byte password exceeds 79, and
  // 1979 lies before the 1980 start of DOS dates.
  std::vector<Case> cases = {
      {"--intro " + std::string(256, 'i') + " in", "the intro text is 256 bytes long"},
      {"--run " + std::string(256, 'r') + " in", "the run command is 256 bytes long"},
      {"--intro " + std::string(200, 'i') + " --folder " + std::string(40, 'f') + " --run " +
           std::string(10, 'r') + " in",
       "take 250 bytes together; the configuration block holds at most 249"},
      {"--intro-file missing.txt in", "cannot read the intro file missing.txt"},
      {"../" + fs::path(dir.path).filename().string() + "/in", "\"..\" component"},
      {Quote(dir / "in"), "would be absolute"},
      {Quote("back\\slash.txt"), "a character that Windows does not allow"},
      {"in/ok.txt in", "its entry name in/ok.txt is also that of in/ok.txt"},
      {deep, "below a typical folder Windows allows at most 194"},
      {"big.bin", "the stub reads files below 2 GiB only"},
      {"--password " + std::string(80, 'p') + " in", "takes at most 79"},
      {"--password '' in", "must not be empty"},
      {"--mtime 1979-12-31 in", "--mtime 1979-12-31"},
      {"--no-block --intro x in", "excludes"},
      {"--overwrite --skip-existing in", "excludes"},
      {"missing.txt", "cannot read missing.txt"},
      {"-C in/sub .", "nothing to pack"},
  };
  for (const Case& c : cases) {
    std::string sfx = dir / "out.exe";
    RunResult result = Shell("cd " + Quote(dir.path) + " && " + Qpsfx() + " create -q -o " +
                             Quote(sfx) + " " + c.arguments);
    // Each refusal exits with status 2, names its reason and leaves no output file behind.
    EXPECT_EQ(result.status, 2) << c.arguments << "\n" << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                << result.output;
    EXPECT_FALSE(FileExists(sfx)) << c.arguments;
  }
  // Names that differ in letter case only are packed, with a warning.
  RunResult cased = Shell("cd " + Quote(dir.path) + " && " + Qpsfx() + " create -q -o c.exe case");
  // Letter case alone does not refuse the pack; the warning names both spellings.
  EXPECT_EQ(cased.status, 0);
  EXPECT_NE(cased.output.find("warning: case/readme and case/README are the same on Windows"),
            std::string::npos)
      << cased.output;
  // grep -c prints the number of matching names, so "0" means no name holding "tmp" is left in the
  // folder after all the runs above.
  EXPECT_EQ(Shell("ls " + Quote(dir.path) + " | grep -c tmp").output, "0\n");
}

TEST(Create, DryRunShowsTheEntriesAndWritesNothing) {
  TempDir dir;
  MakeTree(dir, "src");
  RunResult result =
      Shell(Qpsfx() + " create -n -o " + Quote(dir / "o.exe") + " -C " + Quote(dir.path) + " src");
  ASSERT_EQ(result.status, 0) << result.output;
  // Sizes are right-aligned in 12 columns, and folder entries show the word "folder" in place of a
  // size.
  EXPECT_NE(result.output.find("     3145728  src/big.txt\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("      folder  src/empty folder/\n"), std::string::npos);
  EXPECT_NE(result.output.find("9 entries"), std::string::npos);
  EXPECT_FALSE(FileExists(dir / "o.exe"));

  // Without -q a summary follows the packing.
  result =
      Shell(Qpsfx() + " create -o " + Quote(dir / "o.exe") + " -C " + Quote(dir.path) + " src");
  ASSERT_EQ(result.status, 0) << result.output;
  std::string size = std::to_string(ReadBytes(dir / "o.exe").size());
  // 4358157 is 0 + 32767 + 32768 + 32769 + 65536 + 3145728 + 1048576 + 13, the sizes of the files
  // MakeTree writes.
  EXPECT_NE(result.output.find(": 9 entries, 4358157 bytes in, " + size + " bytes out (archive "),
            std::string::npos)
      << result.output;
}

// Names beyond ASCII go in as UTF-8 with bit 11, in the local header and the
// central directory alike, so that every reader and the stub take them as such.
TEST(Create, StoresNamesBeyondAsciiAsUtf8AndWarnsOnce) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Caf\xC3\xA9");
  WriteBytes(dir / "Caf\xC3\xA9/na\xC3\xAFve.txt", "n");
  WriteBytes(dir / "\xE6\x97\xA5\xE6\x9C\xAC.txt", "j");
  WriteBytes(dir / "plain.txt", "p");
  std::string sfx = dir / "o.exe";
  RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " -C " + Quote(dir.path) +
                         " Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt plain.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  // Two names count: the file inside the folder and the top-level file. The folder is no entry of
  // its own because it holds a file, and plain.txt is ASCII.
  EXPECT_EQ(made.output,
            "qpsfx: warning: 2 entry names hold characters beyond ASCII, stored as UTF-8; "
            "Windows 10 version 1903 and later extracts them, older Windows only where its ANSI "
            "code page holds their characters; "
            "code page 1252 lacks those of \xE6\x97\xA5\xE6\x9C\xAC.txt (\xE6\x97\xA5 and "
            "\xE6\x9C\xAC)\n");
  // 0x800 is general-purpose bit 11, read back as 2048 when set and 0 for the ASCII name.
  EXPECT_EQ(ZipInfoOf(sfx, "[(i.filename, i.flag_bits & 0x800) for i in z.infolist()]"),
            "[('Caf\xC3\xA9/na\xC3\xAFve.txt', 2048), ('\xE6\x97\xA5\xE6\x9C\xAC.txt', 2048), "
            "('plain.txt', 0)]\n");
  // The local headers carry the flag too: the stub reads nothing else.
  std::string bytes = ReadBytes(sfx);
  // The first local header belongs to the first entry, which has a UTF-8 name. Its flags sit at
  // offsets 6 and 7, little-endian, so bit 11 (0x800) shows as 0x08 in byte 7.
  size_t header = bytes.find(std::string("PK\3\4", 4));
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(bytes[header + 7]) & 0x08, 0x08);
  EXPECT_EQ(ZipReadersObject(sfx), "");

  // A file name that is not UTF-8 has no characters Windows could be told.
  WriteBytes(dir / "caf\xE9.txt", "l");
  RunResult latin1 = Shell(Qpsfx() + " create -q -o " + Quote(dir / "l.exe") + " -C " +
                           Quote(dir.path) + " caf\xE9.txt");
  EXPECT_EQ(latin1.status, 2);
  EXPECT_NE(latin1.output.find("its name is not UTF-8 text"), std::string::npos) << latin1.output;
}

// By default the block's texts are UTF-8, marked in the block's record when they
// hold more than ASCII (ASCII reads the same in every code page and keeps the
// record's 8 bytes for the texts).
TEST(Create, WritesUtf8TextsMarkedInTheRecord) {
  TempDir dir;
  WriteBytes(dir / "f.txt", "f");
  const std::string intro = "\xCE\x9A\xCE\xB1\xCE\xBB\xCF\x8E\xCF\x82 \xE6\x97\xA5\xE6\x9C\xAC";
  const std::string folder = "C:\\\xCE\xA9";
  std::string sfx = dir / "o.exe";
  RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " --intro '" + intro +
                         "' --folder '" + folder + "' -C " + Quote(dir.path) + " f.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  // The texts start at offset 7, the intro followed directly by the folder with no separator.
  std::string block = ReadBytes(sfx).substr(kBlockAt, 256);
  EXPECT_EQ(block.substr(7, intro.size() + folder.size()), intro + folder);
  // The record fills the block's last 8 bytes, 0xF8 to 0xFF.
  EXPECT_EQ(block.substr(0xF8), std::string("QPR\x1A\x02\0\0\0", 8));
  std::filesystem::remove(sfx);

  made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " --intro 'plain' -C " + Quote(dir.path) +
               " f.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  // With ASCII-only texts no record is written, and those 8 bytes stay '.' filler.
  EXPECT_EQ(ReadBytes(sfx).substr(kBlockAt + 0xF8, 8), std::string(8, '.'));
}

// --codepage N writes a legacy block: the texts in that code page, unmarked.
TEST(Create, WritesTheTextsInTheChosenCodePage) {
  TempDir dir;
  WriteBytes(dir / "f.txt", "f");
  // A C++ hex escape swallows every hex digit after it, so literals are split where a 'd' follows
  // an escape. In a refusal case, intro holds the expected message and not block bytes.
  struct Case {
    std::string options;
    int status;
    std::string intro;  // the block's bytes, or the message of a refusal
  } cases[] = {
      {"--codepage 1252 --intro 'Caf\xC3\xA9 M\xC3\xBCller \xE2\x80\x93 Setup f\xC3\xBCr Windows'",
       0, "Caf\xE9 M\xFCller \x96 Setup f\xFCr Windows"},
      {"--codepage 1250 --intro '\xC5\x81\xC3\xB3"
       "d\xC5\xBA'",
       0,
       "\xA3\xF3"
       "d\x9F"},
      {"--codepage 1251 --intro '\xD0\x9F\xD1\x80\xD0\xB8'", 0, "\xCF\xF0\xE8"},
      {"--codepage 932 --intro '\xE6\x97\xA5\xE6\x9C\xAC'", 0, "\x93\xFA\x96{"},
      {"--codepage 1252 --intro '\xE6\x97\xA5\xE6\x9C\xAC'", 2,
       "the intro text holds \"\xE6\x97\xA5\", which code page 1252 lacks"},
      {"--codepage 1251 --folder 'C:\\Caf\xC3\xA9'", 2,
       "the default folder holds \"\xC3\xA9\", which code page 1251 lacks"},
      {"--run 'a\xE9.exe'", 2, "the run command is not UTF-8 text"},
      {"--codepage 437 --intro x", 2, "code page 437 is not one of"},
      {"--codepage 12520 --intro x", 2, "code page 12520 is not one of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string sfx = dir / "o.exe";
    RunResult made = Shell(Qpsfx() + " create -q -o " + Quote(sfx) + " " + c.options + " -C " +
                           Quote(dir.path) + " f.txt");
    ASSERT_EQ(made.status, c.status) << made.output;
    if (c.status == 0) {
      std::string block = ReadBytes(sfx).substr(kBlockAt, 256);
      // Byte 4 holds the intro's length counted in bytes of the chosen code page, not of its UTF-8
      // input.
      EXPECT_EQ(static_cast<uint8_t>(block[4]), c.intro.size());
      EXPECT_EQ(block.substr(7, c.intro.size()), c.intro);
      // Legacy blocks carry no record, so the filler stays in place.
      EXPECT_EQ(block.substr(0xF8), std::string(8, '.')) << "no record";
      std::filesystem::remove(sfx);
    } else {
      EXPECT_NE(made.output.find(c.intro), std::string::npos) << made.output;
      EXPECT_FALSE(FileExists(sfx));
    }
  }
}

// --admin changes the manifest's level and nothing else, the same way every time.
TEST(Create, AdminRewritesOnlyTheExecutionLevel) {
  TempDir dir;
  WriteBytes(dir / "f.txt", "f");
  // A fixed --mtime makes separate runs comparable. A failed run is recorded, but the lambda still
  // returns whatever bytes are on disk.
  auto make = [&](const std::string& name, const std::string& options) {
    RunResult made = Shell(Qpsfx() + " create -q --mtime 2024-01-01 -o " + Quote(dir / name) + " " +
                           options + " -C " + Quote(dir.path) + " f.txt");
    EXPECT_EQ(made.status, 0) << made.output;
    return ReadBytes(dir / name);
  };
  std::string plain = make("plain.exe", "");
  std::string admin = make("admin.exe", "--admin");
  // Equal sizes show the level is rewritten in place rather than resized.
  ASSERT_EQ(admin.size(), plain.size());
  EXPECT_EQ(admin, make("again.exe", "--admin"));
  // asInvoker is padded with blanks to the 28 characters of requireAdministrator, so swapping one
  // for the other leaves every other byte at its offset.
  std::string invoker = "level=\"asInvoker\"           ";
  std::string administrator = "level=\"requireAdministrator\"";
  size_t at = plain.find(invoker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(plain.find(administrator), std::string::npos);
  EXPECT_EQ(admin.substr(at, administrator.size()), administrator);
  std::string back = admin;
  back.replace(at, invoker.size(), invoker);
  // Putting the old text back must restore the plain file exactly, proving nothing else changed.
  EXPECT_EQ(back, plain) << "bytes besides the level changed";
  // The rewritten stub part must hold no local header signature, so no reader can take it for the
  // start of an entry.
  EXPECT_EQ(admin.substr(0, kBlockAt).find(std::string("PK\3\4", 4)), std::string::npos);
  EXPECT_EQ(ZipReadersObject(dir / "admin.exe"), "");
}

}  // namespace

#endif
