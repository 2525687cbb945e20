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

// What start-up prepares for the whole run: the program's own file, open for
// reading, and four text buffers of kTextBufferSize bytes (kIntroTextSize for
// the intro). StartUp starts the
// record and ShutDown ends it.
struct Program {
  char programPath[kTextBufferSize];
  FileHandle archiveHandle;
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
// Closes the program's file (telling the user when that fails) and releases
// what StartUp and PrepareDefaultFolder prepared.
void ShutDown();
