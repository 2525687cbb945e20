/*
 * Runs the stub's own startup, listing and extraction code over an SFX file from the command line.
 * WalkSession is used in order: Open starts extraction, opens the file and lists the entries into
 * dialog_. Select marks entries, Walk extracts or tests them, and the query methods compare the
 * selection before and after the walk. Close ends the session. State passes through shared globals
 * (consoleUi, extraction, posixOutputMode, archiveCursor, sfxConfig) rather than arguments. The
 * Add…Options helpers register CLI11 options whose callbacks fill those globals or the caller's
 * selection while the command line is parsed.
 */
#include "tools/qpsfx/walk_session.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "archive/central_directory.h"
#include "archive/code_pages.h"
#include "archive/cursor.h"
#include "archive/entry_name_encoding.h"
#include "archive/walk.h"
#include "platform/entry_list.h"
#include "platform/files.h"
#include "platform/host_system.h"
#include "resources/resource_ids.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/password_input.h"
#include "tools/qpsfx/stub_check.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"

namespace {

// The system code page qpsfx reads names and block texts in that are not marked
// as UTF-8.
int systemCodePage = kDefaultCodePage;

}  // namespace

// CLI11 writes systemCodePage during parsing and OpenSfxFile reads it, so parsing must come first.
// CodePageProblem returns an empty string for an accepted value, which CLI11's check treats as
// valid.
void AddCodePageOption(CLI::App* command) {
  command
      ->add_option("--codepage", systemCodePage,
                   "Windows code page that names and configuration texts not marked as UTF-8 "
                   "were written in: the ANSI code page of the Windows the SFX file is meant "
                   "for (default 1252; " +
                       SupportedCodePages() + ")")
      ->type_name("N")
      ->check(CodePageProblem);
}

// The stub check runs only on a readable file; otherwise the check is skipped and StartUp runs as
// usual. ShutDown is called when StartUp fails as well.
bool OpenSfxFile(const std::string& file) {
  // Names and texts as a Windows process that takes UTF-8 reads them, on a
  // system with the chosen ANSI code page: every name in UTF-8, as Linux names it.
  StartTextCodePages(kUtf8CodePage, systemCodePage);
  if (CanReadFile(file) && !StartsWithStub(file)) {
    PrintError(file + " is not an SFX file (no stub at its start)");
    return false;
  }
  SetProgramPath(file);
  if (StartUp()) return true;
  ShutDown();
  return false;
}

void CloseSfxFile() { ShutDown(); }

void ListEntries(DialogLists& dialog) { ListArchive(&dialog, IDC_ENTRIES); }

// Walks the local headers directly, collecting each entry's raw name, extra field and header
// values.
std::vector<HeaderRecord> ReadHeaderRecords() {
  std::vector<HeaderRecord> records;
  CentralDirectory centralDirectory;
  StartCentralDirectory(centralDirectory);
  StartArchiveCursor(sfxConfig.archiveBase);
  while (ReadLocalHeader()) {
    HeaderRecord record;
    record.position = archiveCursor.archivePos;
    // Read before the sizes are looked up: the lookup moves the file position.
    std::vector<char> name(archiveCursor.localHeader.nameLength);
    int32_t got =
        ReadFromFile(program.archiveHandle, name.data(), archiveCursor.localHeader.nameLength);
    // A short read keeps only the bytes that arrived, and a failed read (negative count) gives an
    // empty name.
    record.name.assign(name.data(), got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<char> extra(archiveCursor.localHeader.extraLength);
    got = ReadFromFile(program.archiveHandle, extra.data(), archiveCursor.localHeader.extraLength);
    record.extra.assign(extra.data(), got > 0 ? static_cast<size_t>(got) : 0);
    // The walk's own step: an entry without sizes ends the records as it ends the walk.
    int32_t descriptorLength = StepOverDeferredSizes(centralDirectory, record.position);
    // A negative result stops the loop, so records already gathered are returned. EndArchiveCursor
    // still runs.
    if (descriptorLength < 0) break;
    record.flags = archiveCursor.localHeader.flags;
    record.method = archiveCursor.localHeader.method;
    record.compressedSize = archiveCursor.localHeader.compressedSize;
    record.size = archiveCursor.localHeader.uncompressedSize;
    record.crc32 = archiveCursor.localHeader.crc32;
    record.modTime = archiveCursor.localHeader.modTime;
    record.modDate = archiveCursor.localHeader.modDate;
    records.push_back(record);
    int32_t next = NextHeaderPosition(record.position);
    // A data descriptor sits after the entry data, so its length is added to reach the next
    // header. A negative position is passed on without it.
    SeekArchive(next < 0 ? next : next + descriptorLength, 0);
  }
  EndArchiveCursor();
  return records;
}

// The array type forces the caller's buffer to hold kNameBufferSize bytes plus a terminator.
NameConversion ConvertHeaderName(const HeaderRecord& header, char (&ansi)[kNameBufferSize + 1]) {
  return ConvertEntryName(header.flags, reinterpret_cast<const uint8_t*>(header.name.data()),
                          static_cast<int32_t>(header.name.size()),
                          reinterpret_cast<const uint8_t*>(header.extra.data()),
                          static_cast<int32_t>(header.extra.size()), ansi, kNameBufferSize);
}

// When conversion fails, the raw bytes are used up to the first NUL and cut to kNameBufferSize.
// For example, "a\0b" lists as "a".
std::string NameAsListed(const HeaderRecord& header) {
  char ansi[kNameBufferSize + 1];
  if (ConvertHeaderName(header, ansi) == kNameConverted) return ansi;
  std::string raw = header.name.substr(0, header.name.find('\0'));
  return raw.substr(0, kNameBufferSize);
}

// names and selected are indexed alike, one slot per listed entry.
std::vector<std::string> SelectedNames(const DialogLists& dialog) {
  std::vector<std::string> names;
  for (size_t i = 0; i < dialog.entries.names.size(); ++i) {
    if (dialog.entries.selected[i]) names.push_back(dialog.entries.names[i]);
  }
  return names;
}

// TakeAll keeps every --password value in command-line order. allow_extra_args(false) limits each
// occurrence to one value.
void AddPasswordOptions(CLI::App* command) {
  CLI::Option* given =
      command
          ->add_option_function<std::vector<std::string>>(
              "--password",
              [](const std::vector<std::string>& values) { consoleUi.presetPasswords = values; },
              "answer the password prompts with PW (default: ask on the terminal); given more "
              "than once, the prompts are answered in that order, the last one again once used "
              "up")
          ->type_name("PW")
          ->allow_extra_args(false)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command
      ->add_option_function<std::string>(
          "--password-file",
          [](const std::string& path) {
            std::string password;
            std::string error;
            // Throwing ValidationError makes CLI11 report the unreadable file as a parse error.
            // The password replaces the preset list with this single entry.
            if (!ReadPasswordFile(path, password, error)) {
              throw CLI::ValidationError("--password-file", error);
            }
            consoleUi.presetPasswords = {password};
          },
          "the password is the first line of FILE")
      ->type_name("FILE")
      ->excludes(given);
}

void AddVerbosityOptions(CLI::App* command) {
  command->add_flag_callback(
      "-q,--quiet", [] { consoleUi.quiet = true; }, "errors and warnings only");
  command->add_flag_callback(
      "-v,--verbose", [] { consoleUi.verbose = true; }, "a line for every entry");
}

void AddSelectionOptions(CLI::App* command, EntrySelection& selection) {
  command->add_option("PATTERN", selection.patterns,
                      "entries to work on (default: all): names, '*' and '?' wildcards, or a "
                      "folder for everything below it; letter case aside, as the stub finds "
                      "names");
  command->add_option("-x,--exclude", selection.excludes, "leave out the entries PATTERN names")
      ->type_name("PATTERN");
}

// Patterns are matched against both the stored names and their ShownText forms. Matched entries
// are selected even when some pattern fails, and every unmatched pattern gets its own error.
bool SelectEntries(DialogLists& dialog, const EntrySelection& selection) {
  std::vector<std::string> unmatched;
  // Names as the walk holds them and as list shows them.
  std::vector<std::string> shown;
  for (const std::string& name : dialog.entries.names) shown.push_back(ShownText(name));
  std::vector<size_t> chosen = SelectNames(dialog.entries.names, shown, selection, unmatched);
  EntryList list = GetEntryList(&dialog, IDC_ENTRIES);
  for (size_t index : chosen) ListSetSel(list, true, static_cast<int32_t>(index));
  for (const std::string& pattern : unmatched) PrintError("no entry matches " + pattern);
  return unmatched.empty();
}

// StartExtraction runs before opening. If opening fails, open_ stays false, so Close skips
// CloseSfxFile but still calls EndExtraction.
bool WalkSession::Open(const std::string& file) {
  StartExtraction();
  if (!OpenSfxFile(file)) return false;
  file_ = file;
  open_ = true;
  // Counts the messages already shown, so later code can tell which ones the listing produced; the
  // listing itself runs muted.
  firstListMessage_ = consoleUi.shown.size();
  consoleUi.muted = true;
  ListEntries(dialog_);
  consoleUi.muted = false;
  return true;
}

bool WalkSession::Select(const EntrySelection& selection) {
  if (!SelectEntries(dialog_, selection)) return false;
  // The walk clears the selection of each entry it finishes, so this snapshot is what SkippedNames
  // and ExtractedNames compare against.
  selectedBefore_ = dialog_.entries.selected;
  return true;
}

bool WalkSession::Walk(const std::string& folder, WritePolicy policy, bool testOnly) {
  folder.copy(extraction.targetFolder, folder.size());
  extraction.targetFolder[folder.size()] = 0;
  extraction.writePolicy = policy;
  StartProgress(file_);
  // A test run mutes the console and discards output, and only a real extraction is confined to
  // the folder.
  consoleUi.muted = testOnly;
  posixOutputMode.discard = testOnly;
  // Links that already stand below the folder are never followed.
  if (!testOnly) posixOutputMode.confinedTo = folder;
  // The prompt and decode state is reset, so the checks after ExtractArchive see only this walk.
  consoleUi.decodedItems.clear();
  consoleUi.entryErrors.clear();
  consoleUi.promptItem = -1;
  consoleUi.promptTry = 0;
  consoleUi.noTerminalForPassword = false;
  ExtractArchive(&dialog_, IDC_ENTRIES);
  // The walk ends without a word when the last prompt of an entry fails.
  int32_t item = consoleUi.promptItem;
  // The walk gave up on a password when it reached the last prompt, nothing was decoded after it,
  // and the prompted entry is in range and still selected, i.e. never finished.
  bool gaveUp = consoleUi.promptTry == kPasswordPrompts && !consoleUi.busySincePrompt &&
                item >= 0 && static_cast<size_t>(item) < dialog_.entries.selected.size() &&
                dialog_.entries.selected[item];
  passwordStop_ = gaveUp ? item : -1;
  // Restores the output mode and console, so later output is neither discarded nor confined.
  posixOutputMode.confinedTo.clear();
  posixOutputMode.discard = false;
  consoleUi.muted = false;
  EndProgress();
  return extraction.allExtracted;
}

void WalkSession::Close() {
  if (open_) CloseSfxFile();
  open_ = false;
  EndExtraction();
}

bool WalkSession::StoppedByPassword(size_t i) const {
  const EntryListModel& entries = dialog_.entries;
  // Item data is the position of the entry's local header, plus one.
  return passwordStop_ >= 0 && entries.selected[i] &&
         entries.itemData[i] >= entries.itemData[passwordStop_];
}

std::string WalkSession::PasswordStopMessage() const {
  if (passwordStop_ < 0) return std::string();
  size_t left = 0;
  // left includes the stopping entry itself, which is why the tail is added only when left exceeds
  // one.
  for (size_t i = 0; i < dialog_.entries.names.size(); ++i) left += StoppedByPassword(i) ? 1 : 0;
  std::string name = ShownText(dialog_.entries.names[passwordStop_]);
  std::string message =
      consoleUi.noTerminalForPassword
          ? name +
                " is encrypted, and there is no terminal to ask for its password: give it "
                "with --password-file FILE"
          : "wrong password for " + name + " (" + std::to_string(kPasswordPrompts) + " tries)";
  if (left > 1) {
    message +=
        "; the walk stops there, as the stub's does: " + std::to_string(left) + " entries left out";
  }
  return message;
}

// A file entry done without its data decoded was skipped; a folder entry is
// done without data.
std::vector<std::string> WalkSession::SkippedNames() const {
  // Decoded item indexes outside the snapshot are ignored. A name ending in '/' or '\' counts as a
  // folder.
  std::vector<bool> decoded(selectedBefore_.size());
  for (int32_t item : consoleUi.decodedItems) {
    if (item >= 0 && static_cast<size_t>(item) < decoded.size()) decoded[item] = true;
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < selectedBefore_.size(); ++i) {
    const std::string& name = dialog_.entries.names[i];
    bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (selectedBefore_[i] && !dialog_.entries.selected[i] && !folder && !decoded[i]) {
      names.push_back(name);
    }
  }
  return names;
}

// Returns every entry the walk unselected, including skipped files and folders, which SkippedNames
// leaves out or reports separately.
std::vector<std::string> WalkSession::ExtractedNames() const {
  std::vector<std::string> names;
  for (size_t i = 0; i < selectedBefore_.size(); ++i) {
    if (selectedBefore_[i] && !dialog_.entries.selected[i]) {
      names.push_back(dialog_.entries.names[i]);
    }
  }
  return names;
}
