/*
 * Hands decoders an entry's stored bytes in chunks capped by bytesLeft, decrypting them in place
 * for encrypted entries.
 */
#include "inflate/entry_input.h"

#include "platform/files.h"

int32_t ReadEntryInput(EntryInput& input, uint8_t* buffer, int32_t capacity) {
  int32_t ask = input.bytesLeft < capacity ? input.bytesLeft : capacity;
  int32_t delivered = ReadFromFile(input.file, buffer, ask);
  if (input.encrypted) DecryptBytes(*input.keys, buffer, buffer, delivered);
  return delivered;
}
