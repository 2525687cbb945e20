// qpsfx info: the configuration block and the local headers of an SFX file, as
// the stub reads them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/support/sfx_builder.h"

namespace {

#ifdef QP_QPSFX

// Exit status and the two output streams of one qpsfx run, each read back in full from the file it
// was redirected to.
struct Outcome {
  int exitCode;
  std::string out, err;
};

class QpsfxInfoTest : public ::testing::Test {
 protected:
  // Runs the tool through the shell with TMPDIR pointed at a folder of the test's own, so a test
  // can check afterwards that the run left nothing there. Arguments are spliced in unquoted, so
  // callers quote paths themselves. Each run overwrites the same out and err files in dir, so an
  // Outcome must be read before the next call.
  Outcome Qpsfx(const std::string& arguments) {
    Outcome run;
    // mkdir -p succeeds whether or not an earlier run already made the folder, so every call can
    // make it.
    RunCommand("mkdir -p '" + tmp + "'");
    run.exitCode = RunCommand("TMPDIR='" + tmp + "' '" + QP_QPSFX + "' " + arguments + " >'" +
                              (dir / "out") + "' 2>'" + (dir / "err") + "'");
    run.out = ReadBytes(dir / "out");
    run.err = ReadBytes(dir / "err");
    return run;
  }
  // getline splits on newlines: a trailing newline adds no empty last line, and a last line
  // without one is still kept. For example "a\nb\n" gives two lines, as does "a\nb".
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // dir must stay declared before tmp: members are initialised in declaration order, and tmp is
  // computed from dir.
  TempDir dir;
  std::string tmp = dir / "tmp";
};

// What info says of the stock stub, below its execution level.
const std::vector<std::string> kStockStub = {
    "icon: 32x32 4-bit",
    "title: \"Quillpack 2.0 SFX\" (the stock caption)",
    "version information: file 2.0.0.0, product 2.0.0.0",
    "  FileDescription    \"Self-extracting ZIP archive\"",
    "  FileVersion        \"2.0\"",
    "  ProductName        \"Quillpack SFX\"",
    "  ProductVersion     \"2.0\"",
};

// The lines with the stock stub's lines behind the first.
std::vector<std::string> WithStockStub(std::vector<std::string> lines) {
  // Inserts after the first line, where info prints the execution level, so the argument must hold
  // at least one line.
  lines.insert(lines.begin() + 1, kStockStub.begin(), kStockStub.end());
  return lines;
}

TEST_F(QpsfxInfoTest, FileWithBlockAndEntries) {
  std::vector<ZipEntrySpec> specs(3);
  specs[0] = Entry("readme.txt", "hello", kStored);
  specs[1] = Entry("dir/data.bin", TextLikeBytes(5000, 1), kStored);
  specs[1].method = kDeflated;
  // Overrides the CRC the builder would record, so the expected DEADBEEF shows that info prints
  // the CRC field as the local header holds it.
  specs[1].crc = 0xDEADBEEFu;
  specs[2] = Entry("secret.txt", "abc", kStored);
  specs[2].password = "pw";
  specs[2].descriptorsAfter = 1;
  ZipLayout zip = BuildZip(specs);
  // The compressed size info prints must equal what RawDeflate makes of the same 5000 bytes, so
  // the builder and this call have to deflate alike.
  uint32_t deflatedSize = static_cast<uint32_t>(RawDeflate(specs[1].data).size());
  std::string path = dir / "with block.exe";
  // The space in the file name checks that the path survives the shell quoting in Qpsfx.
  WriteBytes(path, BuildSfx(BuildConfigBlock(0x0D, "Welcome", "##", "##setup.exe|/q"), zip.bytes));

  Outcome run = Qpsfx("info '" + path + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  char line1[128], line2[128], line3[128];
  // Each entry line starts with the header's offset in the whole file: the archive base 0x7D00
  // plus the header's offset inside the built ZIP. An entry at ZIP offset 0 would show as
  // 0x00007D00.
  snprintf(line1, sizeof line1, "0x%08X 0      0x0000 %10u %10u %08X  readme.txt",
           0x7D00 + zip.headerOffsets[0], 5u, 5u, ZipCrc("hello"));
  snprintf(line2, sizeof line2, "0x%08X 8      0x0000 %10u %10u DEADBEEF  dir/data.bin",
           0x7D00 + zip.headerOffsets[1], deflatedSize, 5000u);
  // Flag bit 0 marks the entry as encrypted, and the compressed size of 15 is its 3 data bytes
  // plus the 12-byte encryption header.
  snprintf(line3, sizeof line3, "0x%08X 0      0x0001 %10u %10u %08X  secret.txt",
           0x7D00 + zip.headerOffsets[2], 15u, 3u, ZipCrc("abc"));
  const std::vector<std::string> expected = WithStockStub({
      "execution level: asInvoker",
      "configuration block:",
      "  intro text         \"Welcome\"",
      "  default folder     \"##\" (a new private folder in the user's temporary folder, made "
      "for each run)",
      "  run command        program \"##setup.exe\", parameters \"/q\"",
      "  switches           none",
      "  file list button   hidden",
      "  overwrite box      hidden, checked (existing files are overwritten)",
      "archiveBase: 0x7D00",
      "header     method flags  compressed       size crc32     name",
      line1,
      line2,
      line3,
      "3 entries",
  });
  std::vector<std::string> lines = Lines(run.out);
  // Checking the count first keeps the loop below from indexing past either vector; on a mismatch
  // the whole output is printed.
  ASSERT_EQ(lines.size(), expected.size()) << run.out;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
}

// Only the stub makes the private folder of "##"; info says what the stub will do
// and makes nothing in the temporary folder.
TEST_F(QpsfxInfoTest, OnlyTheExactDefaultFolderHashHashIsAPrivateFolder) {
  const std::string meaning =
      " (a new private folder in the user's temporary folder, made for each run)";
  const struct {
    std::string folder, shown;
  } cases[] = {
      {"##", "\"##\"" + meaning},
      {"##sub", "\"##sub\""},
      {"## ", "\"## \""},
      {"C:\\Apps", "\"C:\\Apps\""},
  };
  std::string path = dir / "sfx.exe";
  // The same path is rewritten each round, so every case reads a file built for it alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    WriteBytes(path, BuildSfx(BuildConfigBlock(0x0A, "", c.folder, ""),
                              BuildZip({Entry("a.txt", "a", kStored)}).bytes));
    Outcome run = Qpsfx("info '" + path + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(3 + kStockStub.size()), "  default folder     " + c.shown);
    // test -z on the listing exits 0 only when the temporary folder is empty, even after the "##"
    // case.
    EXPECT_EQ(RunCommand("test -z \"$(ls -A '" + tmp + "')\""), 0);
  }
}

TEST_F(QpsfxInfoTest, FileWithoutBlock) {
  std::string path = dir / "plain.exe";
  // An empty configuration block string builds the file with no block; the archive then starts at
  // 0x7C00 instead of 0x7D00.
  WriteBytes(path, BuildSfx("", BuildZip({Entry("only.txt", "x", kStored)}).bytes));
  Outcome run = Qpsfx("info '" + path + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  const std::vector<std::string> head = WithStockStub({
      "execution level: asInvoker",
      "configuration block: none (the dialog's defaults)",
      "  file list button   shown",
      "  overwrite box      shown, checked (existing files are overwritten)",
      "archiveBase: 0x7C00",
  });
  // At least the head, the column heading, one entry line and the count line.
  ASSERT_GE(lines.size(), head.size() + 3) << run.out;
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
  // head.size() + 1 skips the column heading; the only entry sits at offset 0 of the ZIP, so its
  // header is at the archive base itself.
  EXPECT_EQ(lines[head.size() + 1].substr(0, 10), "0x00007C00");
  EXPECT_EQ(lines.back(), "1 entries");

  // No archive at all: no entries, still a readable file.
  WriteBytes(path, BuildSfx("", ""));
  run = Qpsfx("info '" + path + "'");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Lines(run.out).back(), "0 entries");
}

// Texts come back from the code page they were written in and names from what
// the stub makes of them, in UTF-8; a name the stub refuses is marked.
TEST_F(QpsfxInfoTest, ShowsTextsNamesAndTheExecutionLevelInUtf8) {
  // Files made in dir so that create, run with -C dir, can take them by relative name.
  WriteBytes(dir / "na\xC3\xAFve.txt", "n");
  WriteBytes(dir / "\xE6\x97\xA5\xE6\x9C\xAC.txt", "j");
  std::string path = dir / "made.exe";
  std::string names = "'na\xC3\xAFve.txt' '\xE6\x97\xA5\xE6\x9C\xAC.txt'";
  struct Case {
    std::string options;
    std::string level;
    std::string intro;
  } cases[] = {
      {"--intro 'Caf\xC3\xA9 \xE2\x80\x93 f\xC3\xBCr'", "asInvoker",
       "Caf\xC3\xA9 \xE2\x80\x93 f\xC3\xBCr"},
      {"--admin --codepage 932 --intro '\xE6\x97\xA5\xE6\x9C\xAC'", "requireAdministrator",
       "\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Outcome made =
        Qpsfx("create -q -o '" + path + "' -C '" + dir.path + "' " + c.options + " " + names);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // info is given --codepage 932 only when create was, so the intro text is decoded with the
    // code page it was written in.
    const char* codePage = c.options.find("932") != std::string::npos ? " --codepage 932" : "";
    Outcome run = Qpsfx("info '" + path + "'" + codePage);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "execution level: " + c.level);
    // Index 2 + kStockStub.size() skips the execution level, the stock stub lines and
    // "configuration block:" to land on the intro text.
    EXPECT_EQ(lines[2 + kStockStub.size()], "  intro text         \"" + c.intro + "\"");
    // Stored as UTF-8 with bit 11.
    EXPECT_NE(run.out.find(" 0x0800 "), std::string::npos) << run.out;
    // Two spaces before and a newline after match the name column at the end of an entry line, not
    // a longer name holding the same bytes.
    EXPECT_NE(run.out.find("  na\xC3\xAFve.txt\n"), std::string::npos) << run.out;
    // A Windows that takes UTF-8 writes every character.
    EXPECT_NE(run.out.find("  \xE6\x97\xA5\xE6\x9C\xAC.txt\n"), std::string::npos) << run.out;
  }
}

TEST_F(QpsfxInfoTest, MissingFile) {
  std::string path = dir / "no such file.exe";
  Outcome run = Qpsfx("info '" + path + "'");
  // Exit code 2 with the error on stderr and nothing on stdout; the path in the message is as it
  // was given.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("qpsfx: error: Cannot open file " + path), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(QpsfxInfoTest, Help) {
  Outcome run = Qpsfx("--help");
  EXPECT_EQ(run.exitCode, 0);
  // Top-level help must mention the info command.
  EXPECT_NE(run.out.find("info"), std::string::npos) << run.out;
  run = Qpsfx("info --help");
  EXPECT_EQ(run.exitCode, 0);
  // The command's own help names its FILE argument and says it shows local headers.
  EXPECT_NE(run.out.find("FILE"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("local header"), std::string::npos) << run.out;
  // A missing argument is a usage error.
  run = Qpsfx("info");
  EXPECT_EQ(run.exitCode, 2);
}

#else

// Stands in for the whole suite when QP_QPSFX is not defined, so the run reports a skip and not an
// empty pass.
TEST(QpsfxInfoTest, NeedsTheHostTool) {
  GTEST_SKIP() << "built without the stub (QP_WITH_STUB=OFF), so without qpsfx";
}

#endif

}  // namespace
