// What the core needs from the program it runs in: the side that faces the
// person at the other end. Each program supplies all of it, once, as part of
// the program itself: the stub in ui/user_side.cpp (message boxes, the message
// pump, the password dialog, the shell), qpsfx in tools/qpsfx/console_ui.cpp
// (the console), the tests in tests/unit/support/test_ui.cpp (a recorder that
// answers from a script); the fuzz targets carry silent versions of their own.
#pragma once

#include "platform/types.h"

enum MessageIcon : uint32_t {
  kIconError = 0x10,
  kIconWarning = 0x30,
  kIconInformation = 0x40,
};

// Tells the user text, with the icon of its severity; returns when the user has
// taken note of it.
void ShowMessage(const char* text, uint32_t icon);

// Keeps the program responsive while a walk runs. The walk calls it at the start
// of every entry it writes and after every window of output it hands to the file.
void PumpWaitingMessages();

// A password of at most 79 characters and its terminator.
const int32_t kPasswordSize = 80;
// Asks for the password of the entry the walk looked up last and puts the answer
// into password (kPasswordSize bytes): at most 79 characters, zero-terminated.
void PromptForPassword(char* password);

// Starts program with parameters through the shell's "open" action. Without a
// folder it runs in this process's current folder and the call does not wait:
// nothing of the outcome is reported (true). With a folder (setup mode) it runs
// there, and the call waits for it to end and puts its exit code into exitCode;
// false when it could not be started.
bool StartProgram(const char* program, const char* parameters, const char* folder,
                  uint32_t* exitCode);
