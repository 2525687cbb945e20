#include "tests/unit/support/test_ui.h"

#include <ostream>

#include "archive/code_pages.h"
#include "platform/posix/posix_host.h"
#include "platform/user_side.h"

TestUi testUi;

namespace {

// Like every program, the tests start the code pages before any text is read:
// code page 1252 for both, as on a Western system, unless a test says otherwise
// (ScopedCodePages).
struct DefaultCodePages {
  DefaultCodePages() { StartTextCodePages(kDefaultAnsiCodePage, kDefaultAnsiCodePage); }
} defaultCodePages;

}  // namespace

void ResetTestUi() {
  testUi = TestUi();
  ResetPosixFaults();
}

std::ostream& operator<<(std::ostream& out, const RecordedMessage& message) {
  return out << "{\"" << message.text << "\", 0x" << std::hex << message.icon << std::dec << "}";
}

void ShowMessage(const char* text, uint32_t icon) { testUi.messages.push_back({text, icon}); }

void PumpWaitingMessages() {
  ++testUi.pumpedMessages;
  if (testUi.onPump) testUi.onPump();
}

void PromptForPassword(char* password) {
  ++testUi.passwordPrompts;
  std::string answer;
  if (!testUi.passwordAnswers.empty()) {
    answer = testUi.passwordAnswers.front();
    testUi.passwordAnswers.pop_front();
  }
  if (answer.size() > kPasswordSize - 1u) answer.resize(kPasswordSize - 1u);
  answer.copy(password, answer.size());
  password[answer.size()] = 0;
}

bool StartProgram(const char* program, const char* parameters, const char* folder,
                  uint32_t* exitCode) {
  testUi.launches.push_back({program, parameters, folder ? folder : ""});
  if (folder && testUi.onWaitForProgram) testUi.onWaitForProgram();
  if (exitCode) *exitCode = testUi.startedExitCode;
  return !testUi.startFails;
}
