/*
 * Copies a stored entry's remaining bytes from the archive to the output in chunks of at most
 * StoredChunkSize, decrypting bytes one at a time when the entry is encrypted.
 */
#include "archive/stored_copy.h"

#include "archive/cursor.h"
#include "archive/output_file.h"
#include "integrity/crc32.h"
#include "integrity/crypt.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "startup/startup.h"

void CopyStoredEntry() {
  if (archiveCursor.bytesLeft <= 0) return;
  // The buffer is never larger than the data left.
  int32_t chunkSize =
      archiveCursor.bytesLeft < StoredChunkSize ? archiveCursor.bytesLeft : StoredChunkSize;
  uint8_t* chunk = static_cast<uint8_t*>(AllocateMemory(static_cast<uint32_t>(chunkSize)));
  bool encrypted = (archiveCursor.localHeader.flags & kEncryptedFlag) != 0;
  while (archiveCursor.bytesLeft > 0) {
    int32_t n =
        ReadFromFile(program.archiveHandle, chunk,
                     archiveCursor.bytesLeft < chunkSize ? archiveCursor.bytesLeft : chunkSize);
    // A failed or empty read ends the copy; the output then falls short of the entry's size.
    if (n <= 0) {
      archiveCursor.bytesLeft = 0;
      break;
    }
    archiveCursor.bytesLeft -= n;
    if (encrypted) {
      // Each key update takes the byte just decrypted, so bytes must go through in order.
      for (int32_t i = 0; i < n; ++i) {
        uint8_t plain = chunk[i] ^ DecryptByte();
        chunk[i] = plain;
        UpdateKeys(plain);
      }
    }
    WriteOutput(chunk, n);
  }
  ReleaseMemory(chunk);
}
