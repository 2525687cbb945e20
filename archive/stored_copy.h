// Copies the data of a stored entry from the archive to the output file.
#pragma once

#include "inflate/entry_input.h"
#include "inflate/entry_output.h"
#include "platform/types.h"

const int32_t kStoredChunkSize = 0x8000;

// Reads the input's bytesLeft bytes (decrypting them when the entry is
// encrypted) and writes them to output, whose CRC-32 runs over what was
// written. bytesLeft counts down what was read.
void CopyStoredEntry(EntryInput& input, EntryOutput& output);
