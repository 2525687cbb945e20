// The console side of the seam for qpsfx: messages on stderr prefixed with their
// severity, the password from an option or the terminal, the launch recorded.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct ShownMessage {
  std::string text;
  uint32_t icon;
};

struct ConsoleUi {
  // Answers to the password prompt, in order, the last one again once they are
  // used up (the stub's prompt loop then decides); none: the terminal is asked.
  std::vector<std::string> presetPasswords;
  // Messages of information severity are not printed when quiet; none are
  // printed when muted. All are recorded in shown either way.
  bool quiet = false;
  bool muted = false;
  // -v: the commands print a line for every entry they handle.
  bool verbose = false;
  std::vector<ShownMessage> shown;
  int passwordPrompts = 0;
  // The list item of the entry prompted for last, its prompts so far, and
  // whether the walk said or decoded anything since the last one: a walk that
  // ends without a word right after the last prompt did not get that password.
  int32_t promptItem = -1;
  int promptTry = 0;
  bool busySincePrompt = false;
  // A prompt found no terminal to ask on (and no password was given).
  bool noTerminalForPassword = false;
  // What a user of the stub would have seen, in order: "message ICON \"TEXT\"" and
  // "password" lines (see TranscriptLine).
  std::vector<std::string> transcript;
  // The last command StartProgram was asked to start.
  bool launchRequested = false;
  std::string launchProgram;
  std::string launchParameters;
  // Counts of messages shown, by severity.
  int errors = 0;
  int warnings = 0;
  // The list index of every entry whose data the walk went on to decode, noted
  // at its first pump.
  std::vector<int32_t> decodedItems;
  // While set, the walk's closing summary is kept in heldSummary instead of
  // being printed, so that a command prints it after its lines per entry.
  bool holdSummary = false;
  std::vector<ShownMessage> heldSummary;
  // The system's reason for a write or close that failed an entry without a
  // message of its own, by the entry's list item (kept while holdSummary).
  std::map<int32_t, int> entryErrors;
};
extern ConsoleUi consoleUi;

// One transcript line: the words, then the text in double quotes with quotes and
// control characters escaped (\", \r, \n, \xHH); backslashes stay as they are.
std::string TranscriptLine(const std::string& words, const std::string& text);

// Prints the messages recorded from shown[first] on, as ShowMessage prints them.
void PrintShownSince(size_t first);
// Prints the held summary, as ShowMessage would have printed it, and forgets it.
void PrintHeldSummary();

// A progress line on stderr while a walk extracts or tests the SFX file: entries
// and bytes of the archive done, and the rate. Shown only on a terminal, for a
// file of more than a few MB, and not with -q.
void StartProgress(const std::string& file);
void EndProgress();
