// Thousands of entries in shuffled order, with case variants, repeated names and
// entries that fail their CRC check, chosen in the real stub's file list: the
// selection that the extraction leaves and the files it writes are those of the
// POSIX build on the same file, entry for entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <sstream>

#include "archive/walk.h"
#include "platform/entry_list.h"
#include "platform/posix/posix_host.h"
#include "resources/resource_ids.h"
#include "tests/e2e/support/scenario.h"
#include "tests/unit/support/test_ui.h"

namespace {

const int kFiles = 2400;
const int kFolders = 23;

struct Archive {
  std::vector<ZipEntrySpec> entries;
  std::vector<std::string> toggled;  // item texts whose selection the user flips
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

ZipEntrySpec Bad(ZipEntrySpec entry) {
  entry.crc = ZipCrc(entry.data) ^ 1u;
  return entry;
}

// A case variant of a name carries the same bytes, so that on Windows, where both
// are one file, the file's content does not depend on which was written last.
Archive MakeArchive() {
  Archive archive;
  std::vector<ZipEntrySpec>& entries = archive.entries;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "d" + std::to_string(i % kFolders) + "/f" + std::to_string(i) + ".txt";
    entries.push_back(
        Entry(name, "entry " + std::to_string(i) + "\n", i % 3 ? kStored : kDeflated));
  }
  for (int i = 0; i < 60; ++i) {
    ZipEntrySpec variant = entries[static_cast<size_t>(i * 37)];
    variant.name = i % 2 ? Upper(variant.name) : "D" + variant.name.substr(1);
    entries.push_back(i % 10 == 3 ? Bad(variant) : variant);
    if (i % 6 == 0) archive.toggled.push_back(variant.name);
  }
  for (int i = 0; i < 20; ++i) entries.push_back(entries[static_cast<size_t>(i * 53 + 5)]);
  for (int i = 0; i < 12; ++i) {
    ZipEntrySpec bad = Bad(Entry("bad/b" + std::to_string(i) + ".txt", "bad\n", kDeflated));
    entries.push_back(bad);
    if (i % 4 == 0) archive.toggled.push_back(bad.name);
  }
  for (int i = 0; i < 15; ++i) {
    archive.toggled.push_back(entries[static_cast<size_t>(i * 151 + 2)].name);
  }
  std::mt19937 random(11);
  std::shuffle(entries.begin(), entries.end(), random);
  return archive;
}

// "+name" and "-name" of every item, sorted: the selection regardless of the
// list's order, which differs between the list box and the POSIX model.
std::vector<std::string> SelectionOf(const std::string& itemsLine) {
  std::vector<std::string> items;
  std::istringstream words(itemsLine);
  std::string word;
  words >> word;  // "filelist"
  while (words >> word) items.push_back(word);
  std::sort(items.begin(), items.end());
  return items;
}

// Paths without regard to letter case, as Windows sees them.
std::map<std::string, std::string> FilesByLowerPath(const std::vector<std::string>& tree) {
  std::map<std::string, std::string> files;
  for (const std::string& file : tree) {
    size_t equals = file.find('=');
    if (equals == std::string::npos) continue;  // a folder
    files[Lower(file.substr(0, equals))] = file.substr(equals + 1);
  }
  return files;
}

// The same choice in the POSIX build: list, select all, flip the first item of
// each toggled text, extract.
std::vector<std::string> PosixSelection(const std::string& sfx, const Archive& archive,
                                        const std::string& folder) {
  TempDir dir;
  WriteBytes(dir / "test.exe", sfx);
  OpenSfx open(dir / "test.exe");
  EXPECT_TRUE(open.opened);
  ResetTestUi();
  StartExtraction();
  DialogLists dialog;
  EntryList list = GetEntryList(&dialog, IDC_ENTRIES);
  ListArchive(&dialog, IDC_ENTRIES);
  ListSetSel(list, true, -1);
  for (const std::string& name : archive.toggled) {
    const std::vector<std::string>& names = dialog.entries.names;
    size_t index = std::find(names.begin(), names.end(), name) - names.begin();
    EXPECT_LT(index, names.size()) << name;
    ListSetSel(list, ListGetSel(list, static_cast<int32_t>(index)) == 0,
               static_cast<int32_t>(index));
  }
  RunCommand("mkdir -p '" + folder + "'");
  folder.copy(extraction.targetFolder, folder.size());
  extraction.targetFolder[folder.size()] = 0;
  ExtractArchive(&dialog, IDC_ENTRIES);
  EndExtraction();
  std::string line = "filelist";
  for (size_t i = 0; i < dialog.entries.names.size(); ++i) {
    line += std::string(" ") + (dialog.entries.selected[i] ? "+" : "-") + dialog.entries.names[i];
  }
  return SelectionOf(line);
}

TEST(ManyEntries, ShuffledEntriesWithCaseVariantsSelectAndExtractAsThePosixBuild) {
  Archive archive = MakeArchive();
  Scenario scenario;
  scenario.sfx = MakeSfx("", archive.entries);
  scenario.steps = "timeout 90000\nstart\nwait main\nclick main 3\nwait filelist\n";
  for (const std::string& name : archive.toggled)
    scenario.steps += "toggle filelist 301 " + name + "\n";
  scenario.steps +=
      "click filelist 1\nmessage\nshow filelist\nclick filelist 2\ngone filelist\n"
      "click main 2\nexit\n";
  Outcome outcome = RunScenario(scenario);

  // The transcript: the main dialog, the list as opened, the closing message, the
  // list as the extraction left it, the exit.
  std::vector<std::string> lines;
  std::istringstream text(outcome.transcript);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << outcome.transcript.substr(0, 2000);
  EXPECT_EQ(lines[2], "message error \"Couldn't get extracted the selected files.\"");
  EXPECT_EQ(lines[4], "exit 2 started=0");

  TempDir posix;
  std::vector<std::string> expected = PosixSelection(scenario.sfx, archive, posix / "out");
  EXPECT_EQ(SelectionOf(lines[1]).size(), archive.entries.size());
  EXPECT_EQ(SelectionOf(lines[3]), expected);
  // Only the entries that failed their check stay selected: nine of the bad/
  // entries (three were toggled off) and the six case variants with a bad CRC.
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                          [](const std::string& item) { return item[0] == '+'; }),
            15);

  Outcome posixOutcome;
  posixOutcome.folder = posix.path;
  EXPECT_EQ(FilesByLowerPath(outcome.Tree("cwd")), FilesByLowerPath(posixOutcome.Tree("out")));
}

}  // namespace
