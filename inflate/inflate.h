// The deflate decoder for one archive entry.
#pragma once

#include "inflate/entry_input.h"
#include "inflate/entry_output.h"
#include "platform/types.h"

// How the decoding of an entry ended: 0, or the decoding error that ended it.
enum InflateResult : int32_t {
  kInflateOk = 0,
  kBadBlockType,       // block type 3
  kBadStoredLength,    // NLEN is not the one's complement of LEN
  kBadCodeLengthCode,  // incomplete, over-subscribed or empty code-length code
  kBadLengthRun,       // a run of code lengths past nl + nd
  kBadLiteralCode,     // incomplete, over-subscribed or empty literal/length code
  kBadDistanceCode,    // over-subscribed distance code
  kInvalidCode,        // a code that no symbol owns, or symbols 286, 287, 30, 31
  kNoDistanceCode,     // a length in a block whose distance code is empty
  kInputExhausted,     // bits consumed past the end of the entry's data
};

// Decodes the deflate data of input (bytesLeft compressed bytes at the position
// of its file, decrypted with its keys when the entry is encrypted) into output,
// whose CRC-32 runs over every byte written. bytesLeft counts down the bytes the
// codes consumed.
InflateResult Inflate(EntryInput& input, EntryOutput& output);
