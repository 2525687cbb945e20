// How a command of qpsfx gives up: a Refusal thrown with the message and the
// exit code, caught once where the command runs.
#pragma once

#include <functional>
#include <string>

#include "tools/qpsfx/commands.h"

struct Refusal {
  int code;
  std::string message;
};

[[noreturn]] void Refuse(const std::string& message, int code = kExitBadInput);

// The exit code of run(); after a refusal, its message is printed as an error
// and its code is the exit code.
int RunRefusable(const std::function<int()>& run);
