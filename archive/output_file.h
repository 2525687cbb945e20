// The output of the current entry: every byte the decoders hand over is written
// and counted, and the CRC-32 runs over what reached the file only.
#pragma once

#include "platform/types.h"

struct EntryOutput {
  FileHandle outputHandle;
  uint32_t runningCrc;
  // False once a write of the entry stored fewer bytes than it was given.
  bool outputComplete;
};
extern EntryOutput entryOutput;

// Makes handle the output of an entry: runningCrc starts at 0xFFFFFFFF, and
// nothing has been lost yet.
void StartEntryOutput(FileHandle handle);
// Closes outputHandle; false when the platform reports that the close failed.
bool EndEntryOutput();

// Writes count bytes to outputHandle and runs runningCrc over the bytes written.
void WriteOutput(const uint8_t* data, int32_t count);
