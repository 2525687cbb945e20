#include "archive/stored_copy.h"

#include "platform/memory.h"

void CopyStoredEntry(EntryInput& input, EntryOutput& output) {
  if (input.bytesLeft <= 0) return;
  int32_t chunkSize = input.bytesLeft < kStoredChunkSize ? input.bytesLeft : kStoredChunkSize;
  uint8_t* chunk = static_cast<uint8_t*>(AllocateMemory(static_cast<uint32_t>(chunkSize)));
  while (input.bytesLeft > 0) {
    int32_t n = ReadEntryInput(input, chunk, chunkSize);
    if (n <= 0) {
      input.bytesLeft = 0;
      break;
    }
    input.bytesLeft -= n;
    WriteOutput(output, chunk, n);
  }
  ReleaseMemory(chunk);
}
