// The output of an entry: every byte the decoders hand over is written and
// counted, and the CRC-32 runs over what reached the file only.
#pragma once

#include "platform/types.h"

struct EntryOutput {
  FileHandle outputHandle;
  uint32_t runningCrc;
  // False once a write of the entry stored fewer bytes than it was given, or the
  // data ran past sizeLimit.
  bool outputComplete;
  // Bytes written so far, and the most the entry may have: its size as its
  // header gives it.
  uint32_t bytesWritten;
  uint32_t sizeLimit;
};
// The output of the entry being extracted.
extern EntryOutput entryOutput;

const uint32_t kNoSizeLimit = 0xFFFFFFFFu;

// Makes handle the output of an entry of sizeLimit bytes: runningCrc starts at
// 0xFFFFFFFF, and nothing has been written or lost yet.
void StartEntryOutput(EntryOutput& output, FileHandle handle, uint32_t sizeLimit = kNoSizeLimit);
// Closes outputHandle; false when the platform reports that closing failed.
bool EndEntryOutput(EntryOutput& output);

// Writes count bytes to outputHandle and runs runningCrc over the bytes written.
// Bytes beyond sizeLimit are not written: data that runs on past its size is
// cut there, so a small header cannot make a huge file.
void WriteOutput(EntryOutput& output, const uint8_t* data, int32_t count);

// True when the whole entry reached the file: every byte written, as many as
// sizeLimit, and runningCrc matching crc.
bool EntryOutputMatches(const EntryOutput& output, uint32_t crc);
