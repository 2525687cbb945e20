#include "tools/qpsfx/console_ui.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <string>

#include "archive/walk.h"
#include "platform/host_system.h"
#include "platform/posix/posix_host.h"
#include "platform/user_side.h"
#include "startup/startup.h"
#include "tools/qpsfx/password_input.h"
#include "tools/qpsfx/voice.h"

ConsoleUi consoleUi;

std::string TranscriptLine(const std::string& words, const std::string& text) {
  std::string line = words + " \"";
  for (unsigned char c : text) {
    if (c == '"') {
      line += "\\\"";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      line += escaped;
    } else {
      line += static_cast<char>(c);
    }
  }
  return line + "\"";
}

namespace {

const long long kProgressFromBytes = 4LL << 20;
const double kRedrawSeconds = 0.2;
const double kMegabyte = 1024.0 * 1024.0;

struct ProgressLine {
  bool active = false;
  bool shown = false;
  bool drawnOnce = false;
  long long total = 0;
  int entries = 0;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point drawn;
};
ProgressLine progress;

double SecondsSince(std::chrono::steady_clock::time_point then) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

void ClearProgressLine() {
  if (!progress.shown) return;
  fputs("\r\033[K", stderr);
  progress.shown = false;
}

// Drawn with the position of the archive file: the bytes of compressed input
// read so far, which move within an entry too.
void DrawProgressLine() {
  int64_t position = CurrentFilePosition(program.archiveHandle);
  double done = position > 0 ? static_cast<double>(position) : 0;
  double seconds = SecondsSince(progress.start);
  fprintf(stderr, "\r\033[K%d entries, %.1f of %.1f MB, %.1f MB/s", progress.entries,
          done / kMegabyte, progress.total / kMegabyte,
          seconds > 0 ? done / kMegabyte / seconds : 0.0);
  progress.shown = true;
  progress.drawnOnce = true;
  progress.drawn = std::chrono::steady_clock::now();
}

// The line appears at the walk's first read and moves at most every
// kRedrawSeconds after that, between entries and within them.
void RedrawAfterArchiveRead(FileHandle file) {
  if (file != program.archiveHandle) return;
  if (progress.drawnOnce && SecondsSince(progress.drawn) < kRedrawSeconds) return;
  DrawProgressLine();
}

const char* IconName(uint32_t icon) {
  if (icon == kIconError) return "error";
  if (icon == kIconWarning) return "warning";
  return "information";
}

// The text as the console prints it: a path that the message names with '/'
// separators, and the reason the system gave for the failure behind it.
std::string ConsoleText(const char* text, uint32_t icon) {
  std::string printed = text;
  static const char* const kPathMessages[] = {"Cannot open file ", "Cannot close file ",
                                              "Error in directory "};
  for (const char* prefix : kPathMessages) {
    if (printed.compare(0, strlen(prefix), prefix) != 0) continue;
    for (size_t i = strlen(prefix); i < printed.size(); ++i) {
      if (printed[i] == '\\') printed[i] = '/';
    }
  }
  int error = TakeLastFileError();
  if (error != 0 && icon != kIconInformation) printed += std::string(" (") + strerror(error) + ")";
  return printed;
}

// The texts an extract walk ends with.
bool IsClosingSummary(const char* text) {
  return strcmp(text, "All files have been extracted successful.") == 0 ||
         strcmp(text, "Couldn't get extracted the selected files.") == 0;
}

// A write or close that failed without a message of its own failed the entry
// decoded last: its reason goes with that entry, not with the next message.
void KeepReasonOfLastEntry() {
  int error = TakeLastFileError();
  if (error != 0 && !consoleUi.decodedItems.empty()) {
    consoleUi.entryErrors[consoleUi.decodedItems.back()] = error;
  }
}

void PrintShown(const std::string& text, uint32_t icon) {
  ClearProgressLine();
  if (icon == kIconError) {
    PrintError(text);
  } else if (icon == kIconWarning) {
    PrintWarning(text);
  } else {
    printf("%s\n", Visible(text).c_str());
  }
}

}  // namespace

void StartProgress(const std::string& file) {
  struct stat info;
  progress = ProgressLine();
  progress.active = !consoleUi.quiet && !consoleUi.muted && IsTerminal(stderr) &&
                    stat(file.c_str(), &info) == 0 && info.st_size > kProgressFromBytes;
  progress.total = progress.active ? info.st_size : 0;
  progress.start = progress.drawn = std::chrono::steady_clock::now();
  if (progress.active) posixAfterRead = RedrawAfterArchiveRead;
}

void EndProgress() {
  posixAfterRead = nullptr;
  ClearProgressLine();
  progress.active = false;
}

void ShowMessage(const char* text, uint32_t icon) {
  consoleUi.busySincePrompt = true;
  bool heldBack = consoleUi.holdSummary && IsClosingSummary(text);
  if (heldBack) KeepReasonOfLastEntry();
  consoleUi.shown.push_back({text, icon});
  consoleUi.transcript.push_back(TranscriptLine(std::string("message ") + IconName(icon), text));
  std::string printed = ConsoleText(text, icon);
  if (icon == kIconError) {
    ++consoleUi.errors;
  } else if (icon == kIconWarning) {
    ++consoleUi.warnings;
  } else if (consoleUi.quiet) {
    return;
  }
  if (consoleUi.muted) return;
  if (heldBack) {
    consoleUi.heldSummary.push_back({printed, icon});
    return;
  }
  PrintShown(printed, icon);
}

void PrintHeldSummary() {
  for (const ShownMessage& message : consoleUi.heldSummary) PrintShown(message.text, message.icon);
  consoleUi.heldSummary.clear();
}

// The walk pumps at the start of every entry it writes and after every window of
// its output. The first pump of an entry notes it as decoded, and the progress
// line counts the entries by it.
void PumpWaitingMessages() {
  consoleUi.busySincePrompt = true;
  std::vector<int32_t>& decoded = consoleUi.decodedItems;
  if (!decoded.empty() && decoded.back() == extraction.lastListIndex) return;
  if (consoleUi.holdSummary) KeepReasonOfLastEntry();
  decoded.push_back(extraction.lastListIndex);
  if (progress.active) ++progress.entries;
}

void PrintShownSince(size_t first) {
  for (size_t i = first; i < consoleUi.shown.size(); ++i) {
    PrintShown(consoleUi.shown[i].text, consoleUi.shown[i].icon);
  }
}

void PromptForPassword(char* password) {
  const std::vector<std::string>& preset = consoleUi.presetPasswords;
  size_t turn = static_cast<size_t>(consoleUi.passwordPrompts++);
  consoleUi.transcript.push_back("password");
  if (consoleUi.promptItem != extraction.lastListIndex) consoleUi.promptTry = 0;
  consoleUi.promptItem = extraction.lastListIndex;
  ++consoleUi.promptTry;
  consoleUi.busySincePrompt = false;
  std::string answer;
  if (!preset.empty()) {
    answer = preset[turn < preset.size() ? turn : preset.size() - 1];
  } else if (!IsTerminal(stdin)) {
    consoleUi.noTerminalForPassword = true;
  } else {
    std::string prompt = "Enter password (try " + std::to_string(consoleUi.promptTry) + " of " +
                         std::to_string(kPasswordPrompts) + "): ";
    ClearProgressLine();
    answer = ReadPasswordFromTerminal(prompt.c_str());
  }
  // The prompt's edit holds at most 79 characters.
  if (answer.size() > kPasswordSize - 1u) answer.resize(kPasswordSize - 1u);
  answer.copy(password, answer.size());
  password[answer.size()] = 0;
}

bool StartProgram(const char* program, const char* parameters, const char*, uint32_t* exitCode) {
  consoleUi.launchRequested = true;
  consoleUi.launchProgram = program;
  consoleUi.launchParameters = parameters;
  if (exitCode) *exitCode = 0;
  return true;
}
