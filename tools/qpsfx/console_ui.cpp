#include "tools/qpsfx/console_ui.h"

#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "archive/walk.h"
#include "platform/messages.h"
#include "platform/password.h"
#include "platform/posix/posix_host.h"
#include "platform/system.h"

ConsoleUi consoleUi;

// The text as the console prints it: a path that the message names with '/'
// separators, and the reason the system gave for the failure behind it.
static std::string ConsoleText(const char* text, uint32_t icon) {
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

static const char* SeverityName(uint32_t icon) {
  if (icon == kIconError) return "error";
  if (icon == kIconWarning) return "warning";
  return "info";
}

void ShowMessage(const char* text, uint32_t icon) {
  consoleUi.shown.push_back({text, icon});
  std::string printed = ConsoleText(text, icon);
  if (icon == kIconError) {
    ++consoleUi.errors;
  } else if (icon == kIconWarning) {
    ++consoleUi.warnings;
  } else if (consoleUi.quiet) {
    return;
  }
  if (consoleUi.muted) return;
  fprintf(stderr, "%s: %s\n", SeverityName(icon), printed.c_str());
}

// The walk pumps once for every entry whose data it decodes.
void PumpOneMessage() { consoleUi.decodedItems.push_back(lastListIndex); }

void PrintShownSince(size_t first) {
  for (size_t i = first; i < consoleUi.shown.size(); ++i) {
    const ShownMessage& message = consoleUi.shown[i];
    fprintf(stderr, "%s: %s\n", SeverityName(message.icon), message.text.c_str());
  }
}

static std::string ReadPasswordFromTerminal() {
  if (!isatty(STDIN_FILENO)) return std::string();
  fputs("Enter password: ", stderr);
  fflush(stderr);
  termios saved;
  bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios silent = saved;
    silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string line;
  std::getline(std::cin, line);
  if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  fputs("\n", stderr);
  return line;
}

void PromptForPassword() {
  ++consoleUi.passwordPrompts;
  std::string answer =
      consoleUi.hasPresetPassword ? consoleUi.presetPassword : ReadPasswordFromTerminal();
  // The prompt's edit holds at most 79 characters.
  if (answer.size() > 79) answer.resize(79);
  answer.copy(passwordText, answer.size());
  passwordText[answer.size()] = 0;
  passwordLength = static_cast<int32_t>(answer.size());
}

void StartProgram(const char* program, const char* parameters) {
  consoleUi.launchRequested = true;
  consoleUi.launchProgram = program;
  consoleUi.launchParameters = parameters;
}
