/*
 * Keeps the output state of the current entry in one global. StartEntryOutput resets it, and
 * WriteOutput writes, counts and runs the CRC within sizeLimit. EndEntryOutput closes the handle,
 * and EntryOutputMatches compares the result against the expected CRC.
 */
#include "archive/output_file.h"

#include "integrity/crc32.h"
#include "platform/files.h"
#include "platform/messages.h"

// Zero until StartEntryOutput: nothing writes before an entry starts it.
EntryOutput entryOutput;

void WriteOutput(const uint8_t* data, int32_t count) {
  // With limit 100, 90 written and count 20, only 10 bytes are written and the entry is marked
  // incomplete.
  uint32_t room = entryOutput.sizeLimit - entryOutput.bytesWritten;
  if (static_cast<uint32_t>(count) > room) {
    count = static_cast<int32_t>(room);
    entryOutput.outputComplete = false;
  }
  int32_t written = WriteToFile(entryOutput.outputHandle, data, count);
  // A failed write counts as nothing written, so the count and CRC skip the data.
  if (written < 0) written = 0;
  if (written != count) entryOutput.outputComplete = false;
  entryOutput.bytesWritten += static_cast<uint32_t>(written);
  UpdateCrcBuffer(data, written, entryOutput.runningCrc);
  // A large entry keeps the dialog answering: the pump runs after every window.
  PumpWaitingMessages();
}

void StartEntryOutput(FileHandle handle, uint32_t sizeLimit) {
  entryOutput.outputHandle = handle;
  entryOutput.runningCrc = 0xFFFFFFFFu;
  entryOutput.outputComplete = true;
  entryOutput.bytesWritten = 0;
  entryOutput.sizeLimit = sizeLimit;
}

bool EndEntryOutput() {
  bool closed = CloseFileHandle(entryOutput.outputHandle);
  entryOutput.outputHandle = kInvalidFile;
  return closed;
}

bool EntryOutputMatches(uint32_t crc) {
  // Requires that nothing was lost, the exact size was reached, and the final CRC matches.
  return entryOutput.outputComplete && entryOutput.bytesWritten == entryOutput.sizeLimit &&
         (entryOutput.runningCrc ^ 0xFFFFFFFFu) == crc;
}
