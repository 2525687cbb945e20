// qpsfx speaks in one voice: "qpsfx: error: ...", "qpsfx: warning: ..." on
// stderr, everything else as plain output.
#pragma once

#include <string>

void PrintError(const std::string& text);
void PrintWarning(const std::string& text);
// The text of errno's current value, for "... (reason)" after a message.
std::string SystemReason();
