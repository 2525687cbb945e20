// What the reading commands of qpsfx share: the SFX file opened exactly as the
// stub opens its own file, and the entry list of a dialog that never shows.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "tools/qpsfx/entry_patterns.h"

namespace CLI {
class App;
}

// SetProgramPath and StartUp, as the stub starts; false when the file cannot be
// read (the message has been shown and everything is shut down again).
bool OpenSfxFile(const std::string& file);
void CloseSfxFile();

// The list walk the dialogs run when they open, into list 301 of dialog.
void ListEntries(DialogLists& dialog);
// --password PW and --password-file FILE: every password prompt of the walk is
// answered with PW (the file's first line); without them the terminal is asked.
void AddPasswordOptions(CLI::App* command);
// -q (errors and warnings only) and -v (a line for every entry).
void AddVerbosityOptions(CLI::App* command);
// PATTERN... and -x PATTERN: which entries a reading command works on.
void AddSelectionOptions(CLI::App* command, EntrySelection& selection);

// Selects the items of list 301 that the selection names; false, after saying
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
  std::string name;   // as stored
  std::string extra;  // the extra field
};
// Every local header of the open SFX file, in the archive's order.
std::vector<HeaderRecord> ReadHeaderRecords();
// The name as the stub's list holds it: a UTF-8 name in the ANSI code page where
// it has a form there, else the bytes as stored up to a zero byte.
std::string NameAsListed(const HeaderRecord& header);

// Names of the items still selected, in list order.
std::vector<std::string> SelectedNames(const DialogLists& dialog);
