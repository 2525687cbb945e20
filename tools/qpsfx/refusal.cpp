/*
 * Turns a refusal into a thrown Refusal and, around a command, back into a printed error and its
 * exit code.
 */
#include "tools/qpsfx/refusal.h"

#include "tools/qpsfx/voice.h"

void Refuse(const std::string& message, int code) { throw Refusal{code, message}; }

int RunRefusable(const std::function<int()>& run) {
  try {
    return run();
  } catch (const Refusal& refusal) {
    PrintError(refusal.message);
    return refusal.code;
  }
}
