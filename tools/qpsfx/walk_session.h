// What the reading commands of qpsfx share: the SFX file opened exactly as the
// stub opens its own file, and the entry list of a dialog that never shows.
#pragma once

#include <string>
#include <vector>

#include "archive/entry_name_encoding.h"
#include "archive/walk.h"
#include "platform/posix/posix_host.h"
#include "tools/qpsfx/entry_patterns.h"

namespace CLI {
class App;
}

// SetProgramPath and StartUp, as the stub starts on a Windows that takes UTF-8
// (names and texts in UTF-8; see AddCodePageOption); false when the file cannot
// be read (the message has been shown and everything is shut down again).
bool OpenSfxFile(const std::string& file);
void CloseSfxFile();

// The list walk the dialogs run when they open, into its list IDC_ENTRIES.
void ListEntries(DialogLists& dialog);
// --password PW and --password-file FILE: every password prompt of the walk is
// answered with PW (the file's first line); without them the terminal is asked.
void AddPasswordOptions(CLI::App* command);
// --codepage N: the system code page of names and block texts not marked as
// UTF-8 (default 1252); OpenSfxFile reads in it.
void AddCodePageOption(CLI::App* command);
// -q (errors and warnings only) and -v (a line for every entry).
void AddVerbosityOptions(CLI::App* command);
// PATTERN... and -x PATTERN: which entries a reading command works on.
void AddSelectionOptions(CLI::App* command, EntrySelection& selection);

// Selects the items of list IDC_ENTRIES that the selection names; false, after saying
// so, when a pattern matches no entry.
bool SelectEntries(DialogLists& dialog, const EntrySelection& selection);

// One local header as the stub's forward walk meets it.
struct HeaderRecord {
  int32_t position;
  uint16_t flags;
  uint16_t method;
  uint32_t compressedSize;
  uint32_t size;
  uint32_t crc32;
  uint16_t modTime;  // MS-DOS time and date
  uint16_t modDate;
  std::string name;   // as stored
  std::string extra;  // the extra field
};
// Every local header of the open SFX file, in the archive's order.
std::vector<HeaderRecord> ReadHeaderRecords();
// The header's name converted as the walk converts it, into ansi.
NameConversion ConvertHeaderName(const HeaderRecord& header, char (&ansi)[kNameBufferSize + 1]);
// The name as the stub's list holds it: converted into UTF-8 where it can be,
// else the bytes as stored up to a zero byte.
std::string NameAsListed(const HeaderRecord& header);

// Names of the items still selected, in list order.
std::vector<std::string> SelectedNames(const DialogLists& dialog);

// What extract and test share: the SFX file opened, listed as the dialogs list
// it (without a word), the entries selected, then one extract walk into a folder.
class WalkSession {
 public:
  WalkSession() = default;
  ~WalkSession() { Close(); }
  WalkSession(const WalkSession&) = delete;
  WalkSession& operator=(const WalkSession&) = delete;

  // OpenSfxFile and the list walk, muted; false when the file cannot be read.
  bool Open(const std::string& file);
  // SelectEntries, remembering the selection; false after saying which pattern
  // matches no entry.
  bool Select(const EntrySelection& selection);
  // The extract walk of the selected entries into folder (a path the stub's
  // targetFolder holds) with the given policy for existing files, a progress line meanwhile.
  // A test walk is muted and writes into a sink that keeps nothing; any other
  // walk follows no link below folder. True when every selected entry was done.
  bool Walk(const std::string& folder, WritePolicy policy, bool testOnly);
  // CloseSfxFile, once.
  void Close();

  // The list as the walks left it.
  const EntryListModel& entries() const { return dialog_.entries; }
  // Whether item i was selected before the walk.
  bool WasSelected(size_t i) const { return selectedBefore_[i]; }
  // Names of the items the walk extracted: selected before it, no longer after.
  std::vector<std::string> ExtractedNames() const;
  // Names of the items the walk skipped because their file exists.
  std::vector<std::string> SkippedNames() const;
  // Names of the items still selected after the walk.
  std::vector<std::string> LeftSelected() const { return SelectedNames(dialog_); }
  // The first message the list walk recorded in consoleUi.shown.
  size_t firstListMessage() const { return firstListMessage_; }
  // True when item i is one the walk left because it stopped at an entry whose
  // password it did not get: that entry and those behind it in the archive.
  bool StoppedByPassword(size_t i) const;
  // The one message for those items; empty when the walk did not stop so.
  std::string PasswordStopMessage() const;

 private:
  std::string file_;
  bool open_ = false;
  DialogLists dialog_;
  std::vector<bool> selectedBefore_;
  size_t firstListMessage_ = 0;
  int32_t passwordStop_ = -1;  // the item whose password the walk did not get
};
