#include "archive/output_file.h"

#include "integrity/crc32.h"
#include "platform/files.h"
#include "platform/messages.h"

EntryOutput entryOutput = {kInvalidFile, 0, false};

void WriteOutput(const uint8_t* data, int32_t count) {
  int32_t written = WriteToFile(entryOutput.outputHandle, data, count);
  if (written < 0) written = 0;
  if (written != count) entryOutput.outputComplete = false;
  UpdateCrcBuffer(data, written, entryOutput.runningCrc);
  // A large entry keeps the dialog answering: the pump runs after every window.
  PumpWaitingMessages();
}

void StartEntryOutput(FileHandle handle) {
  entryOutput.outputHandle = handle;
  entryOutput.runningCrc = 0xFFFFFFFFu;
  entryOutput.outputComplete = true;
}

bool EndEntryOutput() {
  bool closed = CloseFileHandle(entryOutput.outputHandle);
  entryOutput.outputHandle = kInvalidFile;
  return closed;
}
