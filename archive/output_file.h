// The output of the current entry: every byte the decoders hand over is written
// and counted, and the CRC-32 runs over what reached the file only.
#pragma once

#include "platform/types.h"

// False once a write of the current entry stored fewer bytes than it was given.
extern bool outputComplete;

// Writes count bytes to outputHandle and runs runningCrc over the bytes written.
void WriteOutput(const uint8_t* data, int32_t count);
