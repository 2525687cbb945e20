#include "tools/qpsfx/console_ui.h"

#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/messages.h"
#include "platform/password.h"
#include "platform/system.h"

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

static const char* IconName(uint32_t icon) {
  if (icon == kIconError) return "error";
  if (icon == kIconWarning) return "warning";
  return "information";
}

void ShowMessage(const char* text, uint32_t icon) {
  consoleUi.shown.push_back({text, icon});
  consoleUi.transcript.push_back(TranscriptLine(std::string("message ") + IconName(icon), text));
  const char* severity = "info";
  if (icon == kIconError) {
    severity = "error";
    ++consoleUi.errors;
  } else if (icon == kIconWarning) {
    severity = "warning";
    ++consoleUi.warnings;
  } else if (consoleUi.quiet) {
    return;
  }
  if (consoleUi.muted) return;
  fprintf(stderr, "%s: %s\n", severity, text);
}

void PumpOneMessage() {}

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
  const std::vector<std::string>& preset = consoleUi.presetPasswords;
  size_t turn = static_cast<size_t>(consoleUi.passwordPrompts++);
  consoleUi.transcript.push_back("password");
  std::string answer = preset.empty() ? ReadPasswordFromTerminal()
                                      : preset[turn < preset.size() ? turn : preset.size() - 1];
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
