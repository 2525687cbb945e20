// The stored data of one entry, as a decoder reads it: the file it lies in,
// positioned at its first byte; how much of it is left; and, for an encrypted
// entry, the keys that decrypt it. The stored copy and the deflate decoder read
// it through one routine.
#pragma once

#include "integrity/crypt.h"
#include "platform/types.h"

struct EntryInput {
  FileHandle file;
  // The entry's bytes not taken yet: the stored copy counts down what it reads,
  // the deflate decoder what its codes consume.
  int32_t bytesLeft;
  bool encrypted;
  // Standing behind the encryption header (the password stage leaves them
  // there); they advance over every byte read.
  CryptKeys* keys;
};

// Reads up to capacity bytes of the entry's data into buffer, never more than
// bytesLeft, and decrypts them when the entry is encrypted. Returns the bytes
// delivered: 0 (or less) when the file gives none. bytesLeft is the caller's
// to count.
int32_t ReadEntryInput(EntryInput& input, uint8_t* buffer, int32_t capacity);
