// The extraction and listing driver over archives built byte by byte, with the
// test UI recording every message box and answering the password prompts.
#include "archive/walk.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/code_pages.h"
#include "archive/cursor.h"
#include "platform/entry_list.h"
#include "platform/posix/posix_host.h"
#include "platform/user_side.h"
#include "resources/resource_ids.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "tests/unit/support/sfx_builder.h"
#include "tests/unit/support/test_ui.h"

namespace {

const RecordedMessage kAllDone{"All files have been extracted successful.", kIconInformation};
const RecordedMessage kNotAll{"Couldn't get extracted the selected files.", kIconError};
const RecordedMessage kNoHeader{"Cannot read archive header", kIconWarning};

std::string Windows(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The files below folder, by their path relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_directory()) files.push_back(std::filesystem::relative(item.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class WalkTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetTestUi();
    StartExtraction();
    out = dir / "out";
    RunCommand("rm -rf '" + out + "' && mkdir -p '" + out + "'");
    SetTarget(out);
  }
  void TearDown() override {
    sfx.reset();
    EndExtraction();
  }

  void SetTarget(const std::string& folder) {
    ASSERT_LT(folder.size(), static_cast<size_t>(kTargetFolderSize - 2));
    folder.copy(extraction.targetFolder, folder.size());
    extraction.targetFolder[folder.size()] = 0;
  }

  // Writes the archive behind a stub place without block and opens it.
  void OpenArchive(const std::string& archive) {
    sfx.reset();
    WriteBytes(dir / "test.exe", BuildSfx("", archive));
    sfx = std::make_unique<OpenSfx>(dir / "test.exe");
    ASSERT_TRUE(sfx->opened);
  }
  void Open(const std::vector<ZipEntrySpec>& entries) { OpenArchive(BuildZip(entries).bytes); }

  EntryList List() { return GetEntryList(&dialog, IDC_ENTRIES); }
  void ListWalk() { ListArchive(&dialog, IDC_ENTRIES); }
  void ExtractWalk() { ExtractArchive(&dialog, IDC_ENTRIES); }
  // What the main dialog does on Extract: list, select everything, extract.
  void ExtractAll() {
    ListWalk();
    ListSetSel(List(), true, -1);
    testUi.messages.clear();
    ExtractWalk();
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> names;
    for (size_t i = 0; i < dialog.entries.names.size(); ++i) {
      if (dialog.entries.selected[i]) names.push_back(dialog.entries.names[i]);
    }
    return names;
  }
  std::string OutFile(const std::string& name) { return ReadBytes(out + "/" + name); }
  std::string WinOut(const std::string& name) { return Windows(out + "/" + name); }

  TempDir dir;
  std::string out;
  DialogLists dialog;
  std::unique_ptr<OpenSfx> sfx;
};

using Messages = std::vector<RecordedMessage>;

ZipEntrySpec Locked(const std::string& name, const std::string& data, uint16_t method,
                    const std::string& password) {
  ZipEntrySpec entry = Entry(name, data, method);
  entry.password = password;
  return entry;
}

ZipEntrySpec WrongCrc(const std::string& name, const std::string& data) {
  ZipEntrySpec entry = Entry(name, data, kStored);
  entry.crc = ZipCrc(data) ^ 0x80u;
  return entry;
}

// A stored entry whose name is marked as UTF-8 (general purpose bit 11).
ZipEntrySpec Utf8Named(const std::string& name, const std::string& data) {
  ZipEntrySpec entry = Entry(name, data, kStored);
  entry.flags = kUtf8NameFlag;
  return entry;
}

ZipEntrySpec Streamed(ZipEntrySpec entry) {
  entry.streamed = true;
  return entry;
}

TEST_F(WalkTest, ListModeHoldsEveryNameSortedWithDuplicatesAsStored) {
  Open({Entry("b/x.txt", "1", kStored), Entry("a.txt", "2", kStored), Entry("C.txt", "3", kStored),
        Entry("a.txt", "4", kStored), Entry("dir/", "", kStored)});
  dialog.entries.names = {"stale"};
  dialog.entries.selected = {true};
  ListWalk();
  EXPECT_EQ(dialog.entries.names,
            (std::vector<std::string>{"a.txt", "a.txt", "b/x.txt", "C.txt", "dir/"}));
  EXPECT_TRUE(Selected().empty());
  EXPECT_TRUE(testUi.messages.empty());
}

TEST_F(WalkTest, ListModeWithoutHeaderAtArchiveBaseCannotReadHeader) {
  OpenArchive(std::string("\x50\x4B\x05\x06", 4) + std::string(18, '\0'));
  ListWalk();
  EXPECT_EQ(testUi.messages, Messages{kNoHeader});
}

TEST_F(WalkTest, ExtractsStoredDeflatedAndEncryptedEntriesIntoFolders) {
  std::string text = TextLikeBytes(100000, 1);
  std::string binary = RandomBytes(40000, 2);
  Open({Entry("a/b/c.txt", text, kDeflated), Entry("stored.bin", binary, kStored),
        Locked("e/deflated.txt", text, 8, "pw"), Locked("e/stored.bin", binary, 0, "pw"),
        Entry("empty", "", kStored), Entry("big.bin", RandomBytes(70000, 3), kStored)});
  testUi.passwordAnswers = {"pw"};
  ExtractAll();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_TRUE(extraction.allExtracted);
  EXPECT_EQ(OutFile("a/b/c.txt"), text);
  EXPECT_EQ(OutFile("stored.bin"), binary);
  EXPECT_EQ(OutFile("e/deflated.txt"), text);
  EXPECT_EQ(OutFile("e/stored.bin"), binary);
  EXPECT_TRUE(FileExists(out + "/empty"));
  EXPECT_EQ(OutFile("big.bin"), RandomBytes(70000, 3));
  EXPECT_EQ(testUi.passwordPrompts, 1);
  EXPECT_GE(testUi.pumpedMessages, 1);
  EXPECT_FALSE(extraction.walkInProgress);
}

// The dialog is pumped inside a large entry, after every window of output, not
// only between entries (the stub reads its queue there when 50 ms have passed).
TEST_F(WalkTest, LargeEntryPumpsAfterEveryWindowOfOutput) {
  const int kWindows = 6;
  for (uint16_t method : {kStored, kDeflated}) {
    SCOPED_TRACE(method);
    ResetTestUi();
    Open({Entry("big.bin", RandomBytes(kWindows * 32768, 5), method)});
    ExtractAll();
    EXPECT_EQ(testUi.messages, Messages{kAllDone});
    // One pump as the entry starts, one per window written.
    EXPECT_GE(testUi.pumpedMessages, 1 + kWindows);
  }
}

TEST_F(WalkTest, NoItemSelectedShowsNothing) {
  Open({Entry("a.txt", "a", kStored)});
  ListWalk();
  ExtractWalk();
  EXPECT_TRUE(testUi.messages.empty());
  EXPECT_FALSE(extraction.allExtracted);
  EXPECT_FALSE(FileExists(out + "/a.txt"));
}

TEST_F(WalkTest, ExistingFilesAreSkippedOrOverwrittenByTheWritePolicy) {
  for (WritePolicy policy : {kSkipExisting, kOverwrite}) {
    SCOPED_TRACE(policy);
    bool skip = policy == kSkipExisting;
    extraction.writePolicy = policy;
    Open({Entry("a.txt", "new a", kStored), Entry("sub/b.txt", "new b", kDeflated)});
    RunCommand("mkdir -p '" + out + "/sub'");
    WriteBytes(out + "/a.txt", "old a, longer than the new");
    WriteBytes(out + "/sub/b.txt", "old b");
    ExtractAll();
    EXPECT_EQ(testUi.messages, Messages{kAllDone});
    EXPECT_TRUE(extraction.allExtracted);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(OutFile("a.txt"), skip ? "old a, longer than the new" : "new a");
    EXPECT_EQ(OutFile("sub/b.txt"), skip ? "old b" : "new b");
  }
}

// A folder standing at a file entry's name: skipping leaves it as an existing
// name; replacing fails at the rename, says so and keeps the entry selected.
TEST_F(WalkTest, FileEntryWhereAFolderStandsIsSkippedOrFails) {
  for (WritePolicy policy : {kSkipExisting, kOverwrite}) {
    SCOPED_TRACE(policy);
    bool skip = policy == kSkipExisting;
    extraction.writePolicy = policy;
    Open({Entry("taken", "data", kStored)});
    RunCommand("mkdir -p '" + out + "/taken/inside'");
    ExtractAll();
    if (skip) {
      EXPECT_EQ(testUi.messages, Messages{kAllDone});
      EXPECT_TRUE(Selected().empty());
    } else {
      EXPECT_EQ(testUi.messages,
                (Messages{{"Cannot open file " + WinOut("taken"), kIconWarning}, kNotAll}));
      EXPECT_EQ(Selected().size(), 1u);
    }
    EXPECT_EQ(RunCommand("test -d '" + out + "/taken/inside'"), 0) << "the folder stays";
  }
}

TEST_F(WalkTest, FolderEntriesCreateTheirFoldersAndCountAsDone) {
  Open({Entry("top/", "", kStored), Entry("top/inner\\", "", kStored),
        Entry("top/inner/file.txt", "x", kStored), Entry("deep/a/b/", "", kStored)});
  ExtractAll();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_TRUE(extraction.allExtracted);
  EXPECT_EQ(RunCommand("test -d '" + out + "/top/inner' -a -d '" + out + "/deep/a/b'"), 0);
  EXPECT_EQ(OutFile("top/inner/file.txt"), "x");
}

TEST_F(WalkTest, FolderEntryOverAFileOrRefusedFolderFails) {
  Open({Entry("plain/", "", kStored)});
  WriteBytes(out + "/plain", "a file, not a folder");
  ExtractAll();
  EXPECT_EQ(testUi.messages,
            (Messages{{"Error in directory " + WinOut("plain"), kIconWarning}, kNotAll}));
  EXPECT_FALSE(extraction.allExtracted);
}

TEST_F(WalkTest, MessagesOfFailingEntries) {
  struct Case {
    const char* what;
    std::vector<ZipEntrySpec> entries;
    std::function<void(WalkTest&)> prepare;
    std::function<Messages(WalkTest&)> expected;
  };
  std::vector<Case> cases = {
      {"refused folder ends the walk",
       {Entry("a/b/c.txt", "c", kStored), Entry("z.txt", "z", kStored)},
       [](WalkTest&) { posixFaults.refuseFolder = "/a/b"; },
       [](WalkTest& t) {
         return Messages{{"Error in directory " + t.WinOut("a/b"), kIconWarning}, kNotAll};
       }},
      {"file under a file cannot be opened, the walk goes on",
       {Entry("f/x.txt", "x", kStored), Entry("g.txt", "g", kStored)},
       [](WalkTest& t) { WriteBytes(t.out + "/f", "file"); },
       [](WalkTest& t) {
         return Messages{{"Cannot open file " + t.WinOut("f/x.txt"), kIconWarning}, kNotAll};
       }},
      {"close failure is reported and fails the entry",
       {Entry("a.txt", "a", kStored), Entry("b.txt", "b", kStored)},
       [](WalkTest&) { posixFaults.failClose = true; },
       [](WalkTest& t) {
         return Messages{{"Cannot close file " + t.WinOut("a.txt"), kIconWarning},
                         {"Cannot close file " + t.WinOut("b.txt"), kIconWarning},
                         kNotAll};
       }},
      // A taken name goes through a temporary file and a rename.
      {"temporary file refused: the file cannot be opened",
       {Entry("sub/a.txt", "a", kStored)},
       [](WalkTest& t) {
         RunCommand("mkdir '" + t.out + "/sub'");
         WriteBytes(t.out + "/sub/a.txt", "old");
         posixFaults.failTemporary = true;
       },
       [](WalkTest& t) {
         return Messages{{"Cannot open file " + t.WinOut("sub/a.txt"), kIconWarning}, kNotAll};
       }},
      {"rename refused: the file cannot be opened",
       {Entry("a.txt", "a", kDeflated)},
       [](WalkTest& t) {
         WriteBytes(t.out + "/a.txt", "old");
         posixFaults.failMove = true;
       },
       [](WalkTest& t) {
         return Messages{{"Cannot open file " + t.WinOut("a.txt"), kIconWarning}, kNotAll};
       }},
      {"CRC mismatch: no message of its own",
       {WrongCrc("bad.txt", "data"), Entry("good.txt", "g", kStored)},
       [](WalkTest&) {},
       [](WalkTest&) { return Messages{kNotAll}; }},
      {"short write of a stored entry fails it",
       {Entry("a.bin", RandomBytes(5000, 4), kStored)},
       [](WalkTest&) { posixFaults.shortWriteLimit = 100; },
       [](WalkTest&) { return Messages{kNotAll}; }},
      {"short write of a deflated entry fails it",
       {Entry("a.txt", TextLikeBytes(100000, 4), kDeflated)},
       [](WalkTest&) { posixFaults.shortWriteLimit = 100; },
       [](WalkTest&) { return Messages{kNotAll}; }},
      {"unknown method: no file, no summary",
       {Entry("m6.bin", "imploded", 6), Entry("later.txt", "l", kStored)},
       [](WalkTest&) {},
       [](WalkTest&) {
         return Messages{{"Unknown compression type", kIconError}};
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(c.entries);
    c.prepare(*this);
    ExtractAll();
    EXPECT_EQ(testUi.messages, c.expected(*this));
    EXPECT_EQ(extraction.allExtracted, testUi.messages.back() == kAllDone);
    // A failed entry leaves nothing new under its name, and no temporary file.
    for (const std::string& name : Selected()) {
      if (FileExists(out + "/" + name)) {
        EXPECT_EQ(OutFile(name), "old") << name;
      }
    }
    EXPECT_EQ(RunCommand("test -z \"$(find '" + out + "' -name 'qp*.tmp')\""), 0);
    ResetPosixFaults();
  }
  // The last case reached no further entry.
  EXPECT_FALSE(FileExists(out + "/later.txt"));
}

// A file takes its name only once it is proven good: whatever fails, a file
// already there stays byte for byte, and none appears where there was none.
TEST_F(WalkTest, FailedEntryLeavesTheFileOfItsNameAsItWas) {
  std::string text = TextLikeBytes(50000, 7);
  std::string deflated = RawDeflate(text);
  ZipEntrySpec undecodable = Entry("x.bin", text, kDeflated);
  undecodable.payload = std::string("\xFF", 1) + deflated.substr(1);  // reserved block type
  ZipEntrySpec cutShort = Entry("x.bin", text, kDeflated);
  cutShort.payload = deflated.substr(0, deflated.size() / 2);
  struct Case {
    const char* what;
    ZipEntrySpec entry;
    std::function<void()> fault;
  };
  std::vector<Case> cases = {
      {"CRC mismatch", WrongCrc("x.bin", text), [] {}},
      {"decoding error", undecodable, [] {}},
      {"deflate data cut short", cutShort, [] {}},
      {"unknown method", Entry("x.bin", text, 6), [] {}},
      {"short write, stored", Entry("x.bin", text, kStored),
       [] { posixFaults.shortWriteLimit = 1000; }},
      {"short write, deflated", Entry("x.bin", text, kDeflated),
       [] { posixFaults.shortWriteLimit = 1000; }},
      {"rename refused", Entry("x.bin", text, kDeflated), [] { posixFaults.failMove = true; }},
  };
  for (const Case& c : cases) {
    for (bool existing : {true, false}) {
      // A new name is written in place: no rename to refuse.
      if (!existing && c.what == std::string("rename refused")) continue;
      SCOPED_TRACE(std::string(c.what) + (existing ? ", over a file" : ", no file"));
      SetUp();
      if (existing) WriteBytes(out + "/x.bin", "the good old file");
      Open({c.entry});
      c.fault();
      ExtractAll();
      ResetPosixFaults();
      EXPECT_FALSE(extraction.allExtracted);
      EXPECT_EQ(Selected(), std::vector<std::string>{"x.bin"});
      if (existing) {
        EXPECT_EQ(OutFile("x.bin"), "the good old file");
      } else {
        EXPECT_FALSE(FileExists(out + "/x.bin"));
      }
      EXPECT_EQ(RunCommand("test \"$(ls -A '" + out + "')\" = '" + (existing ? "x.bin" : "") + "'"),
                0);
    }
  }
}

// A free name is written in place, with no temporary file and no rename; a
// name that is taken, even one that appears after the walk found it free, goes
// through a temporary file and keeps its content unless the entry is good.
TEST_F(WalkTest, FreeNamesAreWrittenInPlaceAndTakenOnesByRename) {
  struct Case {
    const char* what;
    WritePolicy policy;
    const char* before;   // the file at the name before the walk; null: none
    const char* appears;  // a file that appears at the name meanwhile; null: none
    bool crcFails;
    const char* after;  // the file at the name after the walk; null: none
    bool extracted;
  };
  const Case cases[] = {
      {"new name, good", kOverwrite, nullptr, nullptr, false, "new", true},
      {"new name, CRC fails", kOverwrite, nullptr, nullptr, true, nullptr, false},
      {"existing name, good", kOverwrite, "old", nullptr, false, "new", true},
      {"existing name, CRC fails", kOverwrite, "old", nullptr, true, "old", false},
      {"name appears, overwriting", kOverwrite, nullptr, "theirs", false, "new", true},
      {"name appears, overwriting, CRC fails", kOverwrite, nullptr, "theirs", true, "theirs",
       false},
      {"name appears, skipping existing", kSkipExisting, nullptr, "theirs", false, "theirs", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    extraction.writePolicy = c.policy;
    RunCommand("mkdir '" + out + "/d'");
    if (c.before) WriteBytes(out + "/d/x.txt", c.before);
    Open({c.crcFails ? WrongCrc("d/x.txt", "new") : Entry("d/x.txt", "new", kStored)});
    ListWalk();
    ListSetSel(List(), true, -1);
    // A rename would fail: only a name written in place comes through it.
    posixFaults.failMove = !c.before && !c.appears;
    if (c.appears) posixFaults.nameAppears = c.appears;
    ExtractWalk();
    ResetPosixFaults();
    EXPECT_EQ(extraction.allExtracted, c.extracted);
    if (c.after) {
      EXPECT_EQ(OutFile("d/x.txt"), c.after);
    } else {
      EXPECT_FALSE(FileExists(out + "/d/x.txt"));
    }
    EXPECT_EQ(RunCommand("test \"$(ls -A '" + out + "/d')\" = '" + (c.after ? "x.txt" : "") + "'"),
              0);
  }
}

TEST_F(WalkTest, CrcMismatchKeepsTheSelectionForARetryOfExactlyThat) {
  Open({WrongCrc("bad.txt", "data"), Entry("good.txt", "good", kStored),
        Entry("other.txt", "other", kDeflated)});
  ExtractAll();
  EXPECT_EQ(testUi.messages, Messages{kNotAll});
  EXPECT_FALSE(FileExists(out + "/bad.txt"));
  EXPECT_EQ(Selected(), std::vector<std::string>{"bad.txt"});
  // A second walk over the same selection touches only what failed, and a run
  // that skips existing files does not take the failed one for done.
  RunCommand("rm '" + out + "/good.txt'");
  extraction.writePolicy = kSkipExisting;
  testUi.messages.clear();
  ExtractWalk();
  EXPECT_EQ(testUi.messages, Messages{kNotAll});
  EXPECT_FALSE(FileExists(out + "/bad.txt"));
  EXPECT_FALSE(FileExists(out + "/good.txt"));
}

// A link at the entry's own name is replaced by the finished file; the file the
// link pointed to is left alone.
TEST_F(WalkTest, ExistingLinkAtTheNameIsReplacedNotWrittenThrough) {
  WriteBytes(dir / "elsewhere.txt", "far end");
  ASSERT_EQ(RunCommand("ln -s '" + (dir / "elsewhere.txt") + "' '" + out + "/x.txt'"), 0);
  Open({Entry("x.txt", "new", kDeflated)});
  ExtractAll();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "far end");
  EXPECT_EQ(OutFile("x.txt"), "new");
  EXPECT_EQ(RunCommand("test ! -L '" + out + "/x.txt'"), 0);
}

TEST_F(WalkTest, ErrorReadingArchiveWhenPositioningFails) {
  Open({Entry("a.txt", "a", kStored)});
  sfxConfig.archiveBase = -1;
  ListWalk();
  EXPECT_EQ(testUi.messages, (Messages{{"Error reading archive.", kIconError}}));
}

TEST_F(WalkTest, EmptyNameEndsTheWalkAndTheListKeepsEarlierNames) {
  Open({Entry("first.txt", "1", kStored), Entry("", "x", kStored),
        Entry("after.txt", "2", kStored)});
  ListWalk();
  EXPECT_EQ(testUi.messages, (Messages{{"Invalid filename ", kIconError}}));
  EXPECT_EQ(dialog.entries.names, std::vector<std::string>{"first.txt"});
  ListSetSel(List(), true, -1);
  testUi.messages.clear();
  ExtractWalk();
  EXPECT_EQ(testUi.messages, (Messages{{"Invalid filename ", kIconError}}));
  EXPECT_FALSE(extraction.allExtracted);
  EXPECT_EQ(OutFile("first.txt"), "1");
}

TEST_F(WalkTest, NamesThatLeaveTheTargetFolderAreRefusedAndTheWalkGoesOn) {
  // Climbing, rooted and drive names; wildcards and ':'; devices, with those that
  // open the console and the superscript ports of code page 1252; characters no
  // Windows name holds ('<', '>' and '"' are wildcards to a directory search).
  const char* names[] = {
      "../x",      "..\\x",       "a/../../x", "a\\..\\..\\x",  "a/..",          "/x",
      "\\x",       "C:\\x",       "C:/x",      "C:x",           "file.txt:ads",  "a/.. /x",
      "a\\...\\x", "what?.txt",   "*",         "nul",           "dir/CON.txt",   "Aux",
      "com1.log",  "lpt9",        "prn .txt",  "CONIN$",        "a/conout$.txt", "Conin$ .log",
      "COM\xB9",   "com\xB2.txt", "LPT\xB3",   "dir/lpt\xB9.x", "a\001b",        "tab\there",
      "x\x1F",     "<x>",         "a>b",       "say\"x\"",      "pipe|x",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    SetUp();
    std::string inner = out + "/in";
    RunCommand("mkdir -p '" + inner + "/a'");
    SetTarget(inner);
    Open({Entry(name, "evil", kStored), Entry("good.txt", "good", kStored)});
    ListWalk();
    EXPECT_EQ(dialog.entries.names.size(), 2u);
    ListSetSel(List(), true, -1);
    ExtractWalk();
    EXPECT_EQ(testUi.messages,
              (Messages{{std::string("Invalid filename ") + name, kIconWarning}, kNotAll}));
    EXPECT_EQ(Selected(), std::vector<std::string>{name});
    EXPECT_EQ(ReadBytes(inner + "/good.txt"), "good");
    // Nothing but the good file and the prepared folder, here or above.
    EXPECT_EQ(RunCommand("test $(find '" + out + "' -mindepth 1 | wc -l) -eq 3"), 0);
    EXPECT_EQ(RunCommand("test $(find '" + dir.path + "' -mindepth 1 | wc -l) -eq 5"), 0);
  }
}

TEST_F(WalkTest, NamesThatOnlyLookDangerousAreExtracted) {
  const char* names[] = {"console.txt", "com10",     "nul_x",   "lpt0",        "a..b",
                         ".hidden",     "x/./y.txt", "...txt",  "con_/f",      "conin",
                         "conout$x",    "conin$$",   "com\xB4", "lpt\xB9\xB9", "x\x7F.txt"};
  std::vector<ZipEntrySpec> entries;
  for (const char* name : names) entries.push_back(Entry(name, name, kStored));
  Open(entries);
  ExtractAll();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  for (const char* name : names) EXPECT_EQ(OutFile(name), name);
}

// UTF-8 names (bit 11, or a Unicode Path record) are listed and written in the
// ANSI code page, 1252 on the host; one it cannot hold is listed as it stands and
// refused, and conversion never makes a name the check would have refused.
TEST_F(WalkTest, Utf8NamesAreListedAndWrittenInTheAnsiCodePage) {
  std::string raw = "dos-na\x8Bve.txt";
  ZipEntrySpec recorded = Entry(raw, "recorded", kStored);
  recorded.extra = UnicodePathRecord(raw, "record-na\xC3\xAFve.txt");
  std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt";
  std::string fullWidth =
      "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8F"
      "evil.txt";
  Open({Utf8Named("Caf\xC3\xA9/na\xC3\xAFve.txt", "cafe"), recorded, Utf8Named(japanese, "jp"),
        Utf8Named(fullWidth, "evil"), Utf8Named("plain.txt", "plain")});
  ListWalk();
  EXPECT_EQ(dialog.entries.names,
            (std::vector<std::string>{"Caf\xE9/na\xEFve.txt", "plain.txt", "record-na\xEFve.txt",
                                      japanese, fullWidth}));
  ListSetSel(List(), true, -1);
  ExtractWalk();
  EXPECT_EQ(testUi.messages, (Messages{{"Invalid filename " + japanese, kIconWarning},
                                       {"Invalid filename " + fullWidth, kIconWarning},
                                       kNotAll}));
  EXPECT_EQ(Selected(), (std::vector<std::string>{japanese, fullWidth}));
  EXPECT_EQ(OutFile("Caf\xE9/na\xEFve.txt"), "cafe");
  EXPECT_EQ(OutFile("record-na\xEFve.txt"), "recorded");
  EXPECT_EQ(OutFile("plain.txt"), "plain");
  EXPECT_EQ(RunCommand("test $(find '" + out + "' -mindepth 1 | wc -l) -eq 4"), 0);
}

// Where Windows takes UTF-8 (and on the host, which names files in UTF-8) every
// name is listed and written in UTF-8: marked names as they stand, raw names
// from the system code page; only what the check refuses on characters is refused.
TEST_F(WalkTest, OnAUtf8ProcessEveryNameIsWrittenInUtf8) {
  ScopedCodePages codePages(kUtf8CodePage, 1252);
  std::string raw = "dos-na\x8Bve.txt";
  ZipEntrySpec recorded = Entry(raw, "recorded", kStored);
  recorded.extra = UnicodePathRecord(raw, "record-\xCE\xA9.txt");
  const std::string omega = "\xCE\xA9mega.txt";
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80.txt";
  const std::string fullWidth = "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8Fx";
  const std::string port = "COM\xC2\xB9.txt";
  const std::string notUtf8 = "caf\xE9.txt";
  Open({Utf8Named(omega, "omega"), Utf8Named(japanese, "emoji"),
        Entry("Caf\xE9.txt", "cafe", kStored), recorded, Utf8Named(fullWidth, "full"),
        Utf8Named(port, "port"), Utf8Named(notUtf8, "bad")});
  ListWalk();
  ListSetSel(List(), true, -1);
  ExtractWalk();
  EXPECT_EQ(testUi.messages, (Messages{{"Invalid filename " + port, kIconWarning},
                                       {"Invalid filename " + notUtf8, kIconWarning},
                                       kNotAll}));
  EXPECT_EQ(OutFile(omega), "omega");
  EXPECT_EQ(OutFile(japanese), "emoji");
  EXPECT_EQ(OutFile("Caf\xC3\xA9.txt"), "cafe");
  EXPECT_EQ(OutFile("record-\xCE\xA9.txt"), "recorded");
  EXPECT_EQ(OutFile(fullWidth), "full");
  EXPECT_EQ(RunCommand("test $(find '" + out + "' -mindepth 1 | wc -l) -eq 6"), 0);
}

TEST_F(WalkTest, OverlongNameIsListedCutAndRefusedInExtractMode) {
  std::string longName(300, 'n');
  Open({Entry(longName, "long", kStored), Entry("short.txt", "s", kStored)});
  ListWalk();
  std::string cut = longName.substr(0, 258);
  EXPECT_EQ(dialog.entries.names, (std::vector<std::string>{cut, "short.txt"}));
  ListSetSel(List(), true, -1);
  ExtractWalk();
  EXPECT_EQ(testUi.messages, (Messages{{"Invalid filename " + cut, kIconWarning}, kNotAll}));
  EXPECT_EQ(Selected(), std::vector<std::string>{cut});
  EXPECT_EQ(OutFile("short.txt"), "s");
}

TEST_F(WalkTest, DamageWhereAHeaderBelongsIsReported) {
  std::string good =
      BuildZip({Entry("a.txt", "a", kStored), Entry("b.txt", "b", kDeflated)}, false).bytes;
  std::string tail = BuildZip({Entry("lost.txt", "lost", kStored)}, false).bytes;
  struct Case {
    const char* what;
    std::string after;
    bool damaged;
  };
  std::vector<Case> cases = {
      {"central directory",
       BuildZip({Entry("a.txt", "a", kStored), Entry("b.txt", "b", kDeflated)})
           .bytes.substr(good.size()),
       false},
      {"end record", std::string("PK\x05\x06", 4) + std::string(18, '\0'), false},
      {"zip64 end record", std::string("PK\x06\x06", 4) + std::string(52, '\0'), false},
      {"zip64 locator", std::string("PK\x06\x07", 4) + std::string(16, '\0'), false},
      {"end of file", "", true},
      {"garbage", "garbage where a header belongs" + tail, true},
      {"descriptor without signature", std::string(12, '\x11') + tail, true},
      {"zeros", std::string(64, '\0'), true},
      {"a cut signature", "PK", true},
      {"central signature one byte off", std::string("PK\x01\x03", 4) + tail, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    OpenArchive(good + c.after);
    ListWalk();
    EXPECT_EQ(dialog.entries.names, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(testUi.messages, c.damaged ? Messages{kNoHeader} : Messages{});
    ListSetSel(List(), true, -1);
    testUi.messages.clear();
    ExtractWalk();
    EXPECT_EQ(testUi.messages, Messages{c.damaged ? kNotAll : kAllDone});
    EXPECT_EQ(extraction.allExtracted, !c.damaged);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(OutFile("b.txt"), "b");
  }
}

// An archive cut short, as an interrupted download leaves it: wherever the cut
// falls before the central directory, entries are lost and the walk says so.
TEST_F(WalkTest, ArchiveCutShortIsDamage) {
  std::vector<ZipEntrySpec> entries = {Entry("1.txt", TextLikeBytes(3000, 1), kStored),
                                       Entry("2.txt", TextLikeBytes(3000, 2), kDeflated),
                                       Entry("3.bin", RandomBytes(3000, 3), kStored),
                                       Entry("4.txt", TextLikeBytes(3000, 4), kDeflated)};
  ZipLayout zip = BuildZip(entries);
  const uint32_t central = static_cast<uint32_t>(BuildZip(entries, false).bytes.size());
  const uint32_t endRecord = static_cast<uint32_t>(zip.bytes.size()) - 22;
  auto dataOf = [&](int i) {
    return zip.headerOffsets[i] + kLocalHeaderSize + static_cast<uint32_t>(entries[i].name.size());
  };
  struct Case {
    std::string what;
    uint32_t cut;
    size_t listed;     // names the list walk finds
    size_t extracted;  // entries written before the cut
    bool damaged;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 4; ++i) {
    size_t before = static_cast<size_t>(i);
    cases.push_back({"at header " + std::to_string(i), zip.headerOffsets[i], before, before, true});
    cases.push_back(
        {"inside header " + std::to_string(i), zip.headerOffsets[i] + 10, before, before, true});
    cases.push_back(
        {"inside data " + std::to_string(i), dataOf(i) + 100, before + 1, before, true});
  }
  cases.push_back({"at the central directory", central, 4, 4, true});
  // Behind the last entry's data the walk ends at the central directory's
  // first signature; what follows it is never read.
  cases.push_back({"inside the central directory", central + 10, 4, 4, false});
  cases.push_back({"inside the end record", endRecord + 10, 4, 4, false});
  cases.push_back({"whole", static_cast<uint32_t>(zip.bytes.size()), 4, 4, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    OpenArchive(zip.bytes.substr(0, c.cut));
    ListWalk();
    EXPECT_EQ(dialog.entries.names.size(), c.listed);
    EXPECT_EQ(testUi.messages, c.damaged ? Messages{kNoHeader} : Messages{});
    ListSetSel(List(), true, -1);
    testUi.messages.clear();
    ExtractWalk();
    EXPECT_EQ(testUi.messages, Messages{c.damaged ? kNotAll : kAllDone});
    EXPECT_EQ(extraction.allExtracted, !c.damaged);
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(FileExists(out + "/" + entries[i].name), i < c.extracted) << entries[i].name;
    }
  }
}

TEST_F(WalkTest, DataDescriptorsBehindTrueSizesAreSkipped) {
  ZipEntrySpec first = Entry("a.txt", "a", kDeflated);
  first.descriptorsAfter = 2;
  Open({first, Entry("b.txt", "b", kStored)});
  ExtractAll();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_EQ(OutFile("b.txt"), "b");
}

TEST_F(WalkTest, EntriesWithImpossibleSizesFailAndWriteNothing) {
  struct Case {
    const char* what;
    ZipEntrySpec entry;
    uint32_t compressedSize;
  };
  const Case cases[] = {
      {"2 GiB", Entry("huge.bin", "h", kStored), 0x80000000u},
      {"4 GiB less one", Entry("huge.bin", "h", kDeflated), 0xFFFFFFFFu},
      {"shorter than its encryption header", Locked("huge.bin", "h", 0, "pw"), 5},
      {"encryption header only, deflated", Locked("huge.bin", "h", 8, "pw"), 12},
      // 30 + 8 name bytes + this wraps round to the header itself.
      {"wrapping round to its own header", Entry("huge.bin", "h", kStored), 0u - 38u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ZipLayout zip = BuildZip({Entry("a.txt", "a", kStored), c.entry});
    uint32_t value = c.compressedSize;
    zip.bytes.replace(zip.headerOffsets[1] + 18, 4, reinterpret_cast<const char*>(&value), 4);
    OpenArchive(zip.bytes);
    testUi.passwordAnswers = {"pw"};
    ExtractAll();
    EXPECT_EQ(testUi.messages, Messages{kNotAll});
    EXPECT_EQ(testUi.passwordPrompts, 0);
    EXPECT_FALSE(FileExists(out + "/huge.bin"));
    EXPECT_EQ(OutFile("a.txt"), "a");
  }
}

// The first entry's size steps to a header just below 2 GiB whose name runs past
// it: the data behind that name lies beyond every position the walk can reach,
// so the walk ends there as at damage instead of computing a wrapped position.
TEST_F(WalkTest, EntryWhoseDataLiesBeyond2GiBEndsTheWalkAsDamage) {
  const int64_t kFarHeader = 0x7FFFFFFF - 40;
  ZipLayout first = BuildZip({Entry("a.txt", "a", kStored)});
  ZipLayout far = BuildZip({Entry("beyond-two-gib.txt", "b", kStored)});
  uint32_t size = static_cast<uint32_t>(kFarHeader - kStubSize - kLocalHeaderSize - 5);
  std::string firstEntry = first.bytes.substr(0, kLocalHeaderSize + 5 + 1);
  firstEntry.replace(18, 4, reinterpret_cast<const char*>(&size), 4);
  std::string path = dir / "far.exe";
  WriteBytes(path, BuildSfx("", firstEntry));
  // Sparse: the gap takes no disk space.
  FILE* file = fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fseeko(file, kFarHeader, SEEK_SET), 0);
  ASSERT_EQ(fwrite(far.bytes.data(), 1, far.bytes.size(), file), far.bytes.size());
  fclose(file);
  sfx = std::make_unique<OpenSfx>(path);
  ASSERT_TRUE(sfx->opened);
  ListWalk();
  EXPECT_EQ(dialog.entries.names, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(testUi.messages, Messages{kNoHeader});
}

// Entries that set bit 3 and leave CRC and sizes zero in their local header, as
// a zipper writing to a pipe makes them: their central record delimits them, the
// descriptor behind their data must agree, and the walk goes on behind it.
TEST_F(WalkTest, StreamedEntriesAreDelimitedByTheirCentralRecord) {
  std::string text = TextLikeBytes(3000, 3);
  std::string nested = BuildZip({Entry("word/document.xml", "inner", kStored)}).bytes;
  auto streamed = [](ZipEntrySpec entry, bool signature = true) {
    entry.streamed = true;
    entry.descriptorSignature = signature;
    return entry;
  };
  ZipEntrySpec lyingDescriptor = streamed(Entry("s.txt", text, kStored));
  lyingDescriptor.descriptorCrc = ZipCrc(text) ^ 1;
  ZipEntrySpec wrongCrc = streamed(Entry("s.txt", text, kDeflated));
  wrongCrc.crc = ZipCrc(text) ^ 1;
  ZipEntrySpec wrongSize = streamed(Entry("s.txt", text, kDeflated), false);
  wrongSize.size = 100;
  ZipEntrySpec zipperLocked = streamed(Locked("s.txt", text, kDeflated, "pw"));

  struct Case {
    const char* what;
    ZipEntrySpec entry;
    bool centralDirectory;
    Messages messages;
    std::vector<std::string> selected;  // after the walk
    std::vector<std::string> files;     // in the target folder
  };
  const std::vector<std::string> both = {"after.txt", "s.txt"};
  const Case cases[] = {
      {"stored", streamed(Entry("s.txt", text, kStored)), true, {kAllDone}, {}, both},
      {"stored, no descriptor signature",
       streamed(Entry("s.txt", text, kStored), false),
       true,
       {kAllDone},
       {},
       both},
      {"deflated", streamed(Entry("s.txt", text, kDeflated)), true, {kAllDone}, {}, both},
      {"deflated, no descriptor signature",
       streamed(Entry("s.txt", text, kDeflated), false),
       true,
       {kAllDone},
       {},
       both},
      {"empty stored", streamed(Entry("s.txt", "", kStored)), true, {kAllDone}, {}, both},
      {"encrypted deflated", zipperLocked, true, {kAllDone}, {}, both},
      // Its members are data, not entries: one file, and the walk goes on behind it.
      {"a ZIP stored in it", streamed(Entry("s.txt", nested, kStored)), true, {kAllDone}, {}, both},
      // Descriptor and central record agree on a CRC the data does not have: the
      // entry fails, the walk goes on.
      {"wrong CRC everywhere", wrongCrc, true, {kNotAll}, {"s.txt"}, {"after.txt"}},
      {"wrong size everywhere", wrongSize, true, {kNotAll}, {"s.txt"}, {"after.txt"}},
      // Nothing tells where its data ends: the walks end there, as damaged, and
      // the list holds nothing from there on.
      {"descriptor against central record", lyingDescriptor, true, {kNotAll}, {}, {}},
      {"no central directory", streamed(Entry("s.txt", text, kStored)), false, {kNotAll}, {}, {}},
      {"deflated, no central directory",
       streamed(Entry("s.txt", text, kDeflated)),
       false,
       {kNotAll},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    testUi.passwordAnswers = {"pw"};
    OpenArchive(BuildZip({c.entry, Entry("after.txt", "a", kStored)}, c.centralDirectory).bytes);
    ExtractAll();
    EXPECT_EQ(testUi.messages, c.messages);
    EXPECT_EQ(Selected(), c.selected);
    std::vector<std::string> files = FilesBelow(out);
    EXPECT_EQ(files, c.files);
    if (!c.files.empty() && c.files.back() == "s.txt") {
      EXPECT_TRUE(OutFile("s.txt") == c.entry.data);
    }
  }
}

// The size in the header is a fact the data must match, whatever its CRC says.
// A folder of the target swapped for a link to a folder outside it, over and
// over, while 300 entries are extracted into it: each file lands in the folder
// that was reached without links, or fails; none lands outside.
TEST_F(WalkTest, AFolderSwappedForALinkMeanwhileNeverTakesAFileOutside) {
  const int kRuns = 10;
  const int kEntries = 300;
  std::string outside = dir / "outside";
  std::filesystem::create_directories(outside);
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < kEntries; ++i) {
    entries.push_back(Entry("a/f" + std::to_string(i) + ".txt", "data", kStored));
  }
  Open(entries);
  long swaps = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    RunCommand("rm -rf '" + out + "' && mkdir -p '" + out + "/a'");
    ListWalk();
    ListSetSel(List(), true, -1);
    posixOutputMode.confinedTo = out;
    std::atomic<bool> stop(false);
    std::thread swapper([&] {
      std::string folder = out + "/a";
      std::string moved = out + "/a.moved";
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!stop && std::chrono::steady_clock::now() < deadline) {
        if (rename(folder.c_str(), moved.c_str()) != 0) continue;
        if (symlink(outside.c_str(), folder.c_str()) == 0) ++swaps;
        std::this_thread::yield();
        unlink(folder.c_str());
        rename(moved.c_str(), folder.c_str());
      }
    });
    ExtractWalk();
    stop = true;
    swapper.join();
    posixOutputMode.confinedTo.clear();
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_EQ(FilesBelow(out).size() + Selected().size(), static_cast<size_t>(kEntries));
  }
  // The race ran: links stood at the folder's name while the walk went on.
  EXPECT_GT(swaps, kRuns);
}

TEST_F(WalkTest, DataOfAnotherSizeThanItsHeaderSaysFails) {
  std::string data = TextLikeBytes(5000, 4);
  auto sized = [&](uint16_t method, uint32_t size) {
    ZipEntrySpec entry = Entry("sized.txt", data, method);
    entry.size = size;
    return entry;
  };
  const ZipEntrySpec cases[] = {sized(kStored, 100), sized(kDeflated, 100), sized(kDeflated, 5001),
                                sized(kStored, 0)};
  for (const ZipEntrySpec& entry : cases) {
    SCOPED_TRACE(std::to_string(entry.method) + " " + std::to_string(*entry.size));
    SetUp();
    Open({entry, Entry("after.txt", "a", kStored)});
    ExtractAll();
    EXPECT_EQ(testUi.messages, Messages{kNotAll});
    EXPECT_EQ(Selected(), std::vector<std::string>{"sized.txt"});
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"after.txt"});
  }
}

TEST_F(WalkTest, OnePasswordServesEveryEntryAndLaterWalks) {
  Open({Locked("one.txt", "1", 8, "secret"), Locked("two.txt", "2", 0, "secret"),
        Streamed(Locked("three.txt", "3", 8, "secret"))});
  testUi.passwordAnswers = {"secret"};
  ExtractAll();
  EXPECT_EQ(testUi.passwordPrompts, 1);
  EXPECT_EQ(OutFile("one.txt"), "1");
  EXPECT_EQ(OutFile("two.txt"), "2");
  EXPECT_EQ(OutFile("three.txt"), "3");
  EXPECT_TRUE(Selected().empty());
  ExtractAll();
  EXPECT_EQ(testUi.passwordPrompts, 1);
}

TEST_F(WalkTest, PasswordPromptAnswers) {
  struct Case {
    const char* what;
    std::deque<std::string> answers;
    int prompts;
    bool extracted;
  };
  std::vector<Case> cases = {
      {"right at once", {"pw"}, 1, true},
      {"empty, then right", {"", "pw"}, 2, true},
      {"wrong twice, then right", {"x", "y", "pw"}, 3, true},
      {"three empty", {"", "", ""}, 3, false},
      {"three wrong", {"a", "b", "c", "pw"}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open({Entry("plain.txt", "p", kStored), Locked("locked.txt", "l", 8, "pw"),
          Entry("zlast.txt", "z", kStored)});
    testUi.passwordAnswers = c.answers;
    ExtractAll();
    EXPECT_EQ(testUi.passwordPrompts, c.prompts);
    EXPECT_EQ(OutFile("plain.txt"), "p");
    EXPECT_EQ(FileExists(out + "/locked.txt"), c.extracted);
    if (c.extracted) {
      EXPECT_EQ(testUi.messages, Messages{kAllDone});
    } else {
      // A silent stop: the entries not reached stay selected.
      EXPECT_TRUE(testUi.messages.empty());
      EXPECT_FALSE(extraction.allExtracted);
      EXPECT_EQ(Selected(), (std::vector<std::string>{"locked.txt", "zlast.txt"}));
    }
  }
}

TEST_F(WalkTest, EncryptedEntryThatExistsStillRunsThePasswordStage) {
  extraction.writePolicy = kSkipExisting;
  Open({Locked("locked.txt", "new", 0, "pw")});
  WriteBytes(out + "/locked.txt", "old");
  testUi.passwordAnswers = {"pw"};
  ExtractAll();
  EXPECT_EQ(testUi.passwordPrompts, 1);
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_EQ(OutFile("locked.txt"), "old");
}

TEST_F(WalkTest, DuplicatesAndCaseVariantsMapToDistinctItems) {
  Open({Entry("dup.txt", "1", kStored), Entry("dup.txt", "2", kStored),
        Entry("Read.me", "3", kStored), Entry("read.ME", "4", kStored)});
  ListWalk();
  ASSERT_EQ(dialog.entries.names.size(), 4u);
  ListSetSel(List(), true, -1);
  ExtractWalk();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(OutFile("dup.txt"), "2");
}

// Archive order is not list order: every entry still finds the item the list
// walk added for it, so what the user deselected, and only that, is left out.
TEST_F(WalkTest, ShuffledEntriesEachTakeTheirOwnItem) {
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 500; ++i) {
    entries.push_back(Entry("d" + std::to_string(i % 7) + "/F" + std::to_string(i), "x", kStored));
  }
  std::vector<ZipEntrySpec> shuffled;
  for (int i = 0; i < 500; ++i) shuffled.push_back(entries[static_cast<size_t>(i * 193 % 500)]);
  // Case variants and a repeated name, each with bytes of its own.
  for (const char* name : {"dup.txt", "Case.txt", "dup.txt", "case.TXT", "CASE.txt"}) {
    shuffled.push_back(Entry(name, std::to_string(shuffled.size()), kStored));
  }
  Open(shuffled);
  ListWalk();
  ListSetSel(List(), true, -1);
  std::vector<std::string> left;
  for (int32_t i = 0; i < ListCount(List()); i += 3) {
    if (dialog.entries.names[static_cast<size_t>(i)].find('/') == std::string::npos) continue;
    ListSetSel(List(), false, i);
    left.push_back(dialog.entries.names[static_cast<size_t>(i)]);
  }
  // The item of the second "dup.txt" and the one of "case.TXT".
  const std::vector<std::string>& names = dialog.entries.names;
  size_t secondDup = std::find(names.begin(), names.end(), "dup.txt") - names.begin() + 1;
  size_t variant = std::find(names.begin(), names.end(), "case.TXT") - names.begin();
  ListSetSel(List(), false, static_cast<int32_t>(secondDup));
  ListSetSel(List(), false, static_cast<int32_t>(variant));
  ExtractWalk();
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_TRUE(Selected().empty());
  for (const ZipEntrySpec& entry : entries) {
    bool deselected = std::find(left.begin(), left.end(), entry.name) != left.end();
    EXPECT_EQ(FileExists(out + "/" + entry.name), !deselected) << entry.name;
  }
  EXPECT_EQ(OutFile("dup.txt"), "500");
  EXPECT_EQ(OutFile("Case.txt"), "501");
  EXPECT_FALSE(FileExists(out + "/case.TXT"));
  EXPECT_EQ(OutFile("CASE.txt"), "504");
}

TEST_F(WalkTest, NoWalkStartsInsideARunningOne) {
  Open({Entry("a.txt", "a", kStored), Entry("b.txt", "b", kStored)});
  ListWalk();
  ListSetSel(List(), true, -1);
  bool sawFlag = false;
  testUi.onPump = [&] {
    sawFlag = extraction.walkInProgress;
    // A second Extract press dispatched by the pump, and a list request.
    ExtractArchive(&dialog, IDC_ENTRIES);
    ListArchive(&dialog, IDC_ENTRIES);
  };
  ExtractWalk();
  EXPECT_TRUE(sawFlag);
  EXPECT_EQ(testUi.messages, Messages{kAllDone});
  EXPECT_EQ(dialog.entries.names.size(), 2u);
  EXPECT_FALSE(extraction.walkInProgress);
  EXPECT_EQ(OutFile("b.txt"), "b");
}

TEST_F(WalkTest, TargetFolderLosesOneTrailingBackslash) {
  Open({Entry("a.txt", "a", kStored)});
  SetTarget(out + "\\");
  ExtractAll();
  EXPECT_EQ(std::string(extraction.targetFolder), out);
  EXPECT_EQ(OutFile("a.txt"), "a");
}

// What the walks leave behind decides the exit code of a run that ends without a
// complete extraction: cancelled (1), unless a walk could not read the archive
// or the last extraction left entries unextracted (2).
TEST_F(WalkTest, ExitCodeWithoutACompleteExtraction) {
  std::string good = BuildZip({Entry("a.txt", "a", kStored)}).bytes;
  std::string bad = BuildZip({Entry("a.txt", "a", kStored), WrongCrc("b.txt", "b")}).bytes;
  std::string locked = BuildZip({Locked("l.txt", "l", kStored, "pw")}).bytes;
  std::string damaged = BuildZip({Entry("a.txt", "a", kStored)}, false).bytes + "garbage";
  std::string empty = std::string("\x50\x4B\x05\x06", 4) + std::string(18, '\0');
  enum Steps { kListOnly, kExtract, kExtractNothing, kFailThenRetryNothing };
  struct Case {
    const char* what;
    std::string archive;
    Steps steps;
    uint32_t code;
  };
  const Case cases[] = {
      {"listed, then cancelled", good, kListOnly, kSfxExitCancelled},
      {"a pass with nothing selected", good, kExtractNothing, kSfxExitCancelled},
      {"a pass that fails", bad, kExtract, kSfxExitFailed},
      {"a refused password", locked, kExtract, kSfxExitFailed},
      {"a failed pass, then one with nothing selected", bad, kFailThenRetryNothing,
       kSfxExitCancelled},
      {"damaged archive", damaged, kListOnly, kSfxExitFailed},
      {"archive without entries", empty, kListOnly, kSfxExitFailed},
      {"no archive", "not an archive", kListOnly, kSfxExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    OpenArchive(c.archive);
    testUi.passwordAnswers = {"no", "no", "no"};
    ListWalk();
    if (c.steps != kListOnly) {
      if (c.steps != kExtractNothing) ListSetSel(List(), true, -1);
      ExtractWalk();
    }
    if (c.steps == kFailThenRetryNothing) {
      // The user deselects what failed and presses Extract again.
      ListSetSel(List(), false, -1);
      ExtractWalk();
    }
    EXPECT_EQ(ExitCodeWithoutExtraction(), c.code);
  }
}

// The fuzz target's seeds and every input it ever found a fault with: listed,
// selected and extracted, with nothing written outside the target folder.
TEST_F(WalkTest, FuzzCorpusWalksSafely) {
  std::string corpus = std::string(QP_SOURCE_DIR) + "/fuzz/corpus/walk";
  ASSERT_EQ(RunCommand("ls '" + corpus + "' >'" + (dir / "corpus.txt") + "'"), 0);
  std::string listing = ReadBytes(dir / "corpus.txt");
  int inputs = 0;
  for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string input = listing.substr(start, end - start);
    SCOPED_TRACE(input);
    SetUp();
    std::string inner = out + "/target";
    RunCommand("mkdir -p '" + inner + "'");
    SetTarget(inner);
    OpenArchive(ReadBytes(corpus + "/" + input));
    testUi.passwordAnswers = {"pw"};
    ExtractAll();
    EXPECT_FALSE(extraction.walkInProgress);
    EXPECT_EQ(RunCommand("test \"$(ls -A '" + out + "')\" = target"), 0);
    EXPECT_EQ(RunCommand("test \"$(ls -A '" + dir.path +
                         "' | tr '\\n' ' ')\" = "
                         "'corpus.txt out test.exe '"),
              0);
    ++inputs;
  }
  EXPECT_GE(inputs, 6);
}

TEST(IsEntrySelected, SearchesBehindTheLastItemFoundAndWraps) {
  DialogLists dialog;
  EntryList list = GetEntryList(&dialog, IDC_ENTRIES_SPARE);
  for (const char* name : {"b", "a", "B", "c"}) ListAdd(list, name);  // a b B c
  ListSetSel(list, true, 2);
  StartExtraction();
  EXPECT_FALSE(IsEntrySelected(list, "B"));  // the first match, "b"
  EXPECT_EQ(extraction.lastListIndex, 1);
  EXPECT_TRUE(IsEntrySelected(list, "b"));  // the next one, "B"
  EXPECT_EQ(extraction.lastListIndex, 2);
  EXPECT_FALSE(IsEntrySelected(list, "B"));  // wrapped round to "b"
  EXPECT_EQ(extraction.lastListIndex, 1);
  EXPECT_FALSE(IsEntrySelected(list, "missing"));
  EXPECT_EQ(extraction.lastListIndex, -1);
  EndExtraction();
}

}  // namespace
