// Starting the configured command after a complete extraction.
#pragma once

#include "platform/types.h"

// The parts of runCommand: the program, and after the first '|' its parameters.
const int32_t kCommandProgram = 1;
const int32_t kCommandParameters = 2;

// Part `which` (kCommandProgram or kCommandParameters) of runCommand, with every "##" replaced
// by targetFolder ending in a backslash, in its short path form. The text is a
// heap block the caller releases with ReleaseMemory. targetFolder keeps the
// backslash it may gain here.
char* ExpandCommandPart(int32_t which);
// After a complete extraction: starts the block's run command, if any, and
// returns the run's exit code. In setup mode the program runs in the target
// folder and is waited for, the private folder is removed when it was the
// target, and the program's exit code is the run's (2 when it cannot be started).
uint32_t LaunchAfterExtraction();
