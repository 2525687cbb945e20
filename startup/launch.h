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
// Starts the command when code, a dialog's result, is RESULT_EXTRACTED and the
// block has a run command.
void LaunchAfterExtraction(int32_t code);
