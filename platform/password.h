// The password prompt.
#pragma once

#include "platform/types.h"

// A password of at most 79 characters and its terminator.
const int32_t kPasswordSize = 80;

// Runs the prompt modally and puts what the user typed at its confirmation into
// password (kPasswordSize bytes): at most 79 characters, zero-terminated.
void PromptForPassword(char* password);
