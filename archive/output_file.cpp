#include "archive/output_file.h"

#include "archive/walk.h"
#include "integrity/crc32.h"
#include "platform/files.h"

bool outputComplete;

void WriteOutput(const uint8_t* data, int32_t count) {
  int32_t written = WriteToFile(outputHandle, data, count);
  if (written < 0) written = 0;
  if (written != count) outputComplete = false;
  UpdateCrcBuffer(data, written, runningCrc);
}
