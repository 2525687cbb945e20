#include "tools/qpsfx/console_ui.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <string>

#include "archive/cursor.h"
#include "archive/walk.h"
#include "platform/host_system.h"
#include "platform/messages.h"
#include "platform/password.h"
#include "platform/posix/posix_host.h"
#include "platform/system.h"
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

void DrawProgressLine() {
  double done = archiveCursor.archivePos > 0 ? archiveCursor.archivePos : 0;
  double seconds = SecondsSince(progress.start);
  fprintf(stderr, "\r\033[K%d entries, %.1f of %.1f MB, %.1f MB/s", progress.entries,
          done / kMegabyte, progress.total / kMegabyte,
          seconds > 0 ? done / kMegabyte / seconds : 0.0);
  progress.shown = true;
  progress.drawn = std::chrono::steady_clock::now();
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

void PrintShown(const std::string& text, uint32_t icon) {
  ClearProgressLine();
  if (icon == kIconError) {
    PrintError(text);
  } else if (icon == kIconWarning) {
    PrintWarning(text);
  } else {
    printf("%s\n", text.c_str());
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
}

void EndProgress() {
  ClearProgressLine();
  progress.active = false;
}

void ShowMessage(const char* text, uint32_t icon) {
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
  PrintShown(printed, icon);
}

// The walk pumps once for every entry whose data it decodes: the progress
// line's heartbeat.
void PumpOneMessage() {
  consoleUi.decodedItems.push_back(extraction.lastListIndex);
  if (!progress.active) return;
  ++progress.entries;
  if (SecondsSince(progress.drawn) >= kRedrawSeconds) DrawProgressLine();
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
  std::string answer = preset.empty() ? ReadPasswordFromTerminal("Enter password: ")
                                      : preset[turn < preset.size() ? turn : preset.size() - 1];
  // The prompt's edit holds at most 79 characters.
  if (answer.size() > kPasswordSize - 1u) answer.resize(kPasswordSize - 1u);
  answer.copy(password, answer.size());
  password[answer.size()] = 0;
}

void StartProgram(const char* program, const char* parameters) {
  consoleUi.launchRequested = true;
  consoleUi.launchProgram = program;
  consoleUi.launchParameters = parameters;
}
