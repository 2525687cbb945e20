// Program start-up and shutdown, and the process-wide resources every other part
// takes for granted: the program's own open file, the CRC table and four text buffers.
#pragma once

#include "platform/types.h"

const uint32_t kTextBufferSize = 261;
// The longest text of the configuration block, in bytes.
const int32_t kLongestBlockText = 255;
// The intro text converted into UTF-8 takes up to three bytes for each byte of a
// code page's text.
const int32_t kMostUtf8BytesPerAnsiByte = 3;
const int32_t kIntroTextSize = kLongestBlockText * kMostUtf8BytesPerAnsiByte + 1;

// The process's exit codes: every entry extracted, the user cancelled, or the
// run failed (the archive could not be read, entries were left unextracted, the
// command line was not understood).
const uint32_t kSfxExitCompleted = 0;
const uint32_t kSfxExitCancelled = 1;
const uint32_t kSfxExitFailed = 2;

// What start-up prepares for the whole run: the program's own path (the file
// itself, open for reading, is the archive cursor's) and four text buffers of
// kTextBufferSize bytes (kIntroTextSize for the intro). StartUp starts the
// record and ShutDown ends it.
struct Program {
  char programPath[kTextBufferSize];
  char* browseBuffer;
  char* defaultFolder;
  char* runCommand;
  char* introText;
};
extern Program program;

void AllocateSharedBuffers();
void FreeSharedBuffers();

// Allocates the buffers, opens the program's own file, builds the CRC table and
// reads the configuration block. False when the file cannot be opened: the user
// has been told, and nothing else was prepared.
bool StartUp();
// The exit code of a run that ends without a complete extraction: failed when a
// walk could not read the archive or the last extraction left entries
// unextracted, cancelled otherwise.
uint32_t ExitCodeWithoutExtraction();
// Closes the program's file (telling the user when that fails) and releases
// what StartUp and PrepareDefaultFolder prepared.
void ShutDown();
