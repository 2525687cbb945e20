/*
 * Writes an entry's decoded bytes to its file, cutting them at the size limit, and keeps a CRC-32
 * over only what the file took; StartEntryOutput resets that state before the first write.
 */
#include "inflate/entry_output.h"

#include "integrity/crc32.h"
#include "platform/files.h"
#include "platform/messages.h"

// Zero until StartEntryOutput: nothing writes before an entry starts it.
EntryOutput entryOutput;

void WriteOutput(EntryOutput& output, const uint8_t* data, int32_t count) {
  uint32_t room = output.sizeLimit - output.bytesWritten;
  // With sizeLimit 100 and 90 bytes written, a count of 32 is cut to 10 and the entry is marked
  // incomplete.
  if (static_cast<uint32_t>(count) > room) {
    count = static_cast<int32_t>(room);
    output.outputComplete = false;
  }
  int32_t written = WriteToFile(output.outputHandle, data, count);
  // A failed write counts as no bytes, so neither the total nor the CRC takes it in.
  if (written < 0) written = 0;
  if (written != count) output.outputComplete = false;
  output.bytesWritten += static_cast<uint32_t>(written);
  UpdateCrcBuffer(data, written, output.runningCrc);
  // A large entry keeps the dialog answering: the pump runs after every window.
  PumpWaitingMessages();
}

void StartEntryOutput(EntryOutput& output, FileHandle handle, uint32_t sizeLimit) {
  output.outputHandle = handle;
  output.runningCrc = 0xFFFFFFFFu;
  output.outputComplete = true;
  output.bytesWritten = 0;
  output.sizeLimit = sizeLimit;
}

bool EndEntryOutput(EntryOutput& output) {
  bool closed = CloseFileHandle(output.outputHandle);
  output.outputHandle = kInvalidFile;
  return closed;
}

bool EntryOutputMatches(const EntryOutput& output, uint32_t crc) {
  return output.outputComplete && output.bytesWritten == output.sizeLimit &&
         (output.runningCrc ^ 0xFFFFFFFFu) == crc;
}
