#include "archive/cursor.h"

#include <string.h>

#include "platform/files.h"
#include "startup/startup.h"

// Zero until StartArchiveCursor: no walk reads it before it starts.
ArchiveCursor archiveCursor;

// The local-header signature is formed at run time, so that the stub's image
// never holds its four bytes (a reader that scans the file would take the stub
// for the archive). The store and the decrement go through a volatile object,
// so the compiler cannot fold them into the signature constant.
static uint32_t LocalHeaderSignature() {
  volatile uint32_t signature = kLocalHeaderSignature + 1;
  signature = signature - 1;
  return signature;
}

void StartArchiveCursor(int32_t offset) {
  EndArchiveCursor();
  archiveCursor.expectedSignature = LocalHeaderSignature();
  SeekArchive(offset, 0);
}

void EndArchiveCursor() {
  memset(&archiveCursor, 0, sizeof archiveCursor);
  archiveCursor.archivePos = -1;
}

void SeekArchive(int32_t offset, uint16_t) {
  archiveCursor.archivePos = SetFilePosition(program.archiveHandle, offset);
}

// offset + step as a file position; -1 (which every positioning refuses) when
// the sum leaves the signed 32-bit range in which positions are held. offset is
// a position (0 or more), so the room left behind it is a plain difference.
static int32_t PositionAfter(int32_t offset, uint32_t step) {
  uint32_t room = 0x7FFFFFFFu - static_cast<uint32_t>(offset);
  return step > room ? -1 : static_cast<int32_t>(offset + step);
}

bool ReadLocalHeader() {
  // A run of data descriptors is skipped one after another.
  for (;;) {
    archiveCursor.localHeader.signature = 0;
    archiveCursor.bytesLeft = 0;
    // After a failed positioning the file position is stale: nothing there is read.
    if (archiveCursor.archivePos < 0) return false;
    // A header cut off by the end of the file is no entry: its fields would be
    // partly those of the previous header. What was read stays, so that the
    // caller can tell an end record (shorter than a header) from damage.
    bool complete = ReadFromFile(program.archiveHandle, &archiveCursor.localHeader,
                                 kLocalHeaderSize) == kLocalHeaderSize;
    if (complete && archiveCursor.localHeader.signature == archiveCursor.expectedSignature) {
      archiveCursor.bytesLeft = static_cast<int32_t>(archiveCursor.localHeader.compressedSize);
      return true;
    }
    if (archiveCursor.localHeader.signature != kDataDescriptorSignature) return false;
    SeekArchive(PositionAfter(archiveCursor.archivePos, kDataDescriptorSize), 0);
  }
}

int32_t EntryDataPosition(int32_t entryPos) {
  // At most 30 + 2 * 65535: no wrap.
  return PositionAfter(entryPos, static_cast<uint32_t>(kLocalHeaderSize) +
                                     archiveCursor.localHeader.nameLength +
                                     archiveCursor.localHeader.extraLength);
}

int32_t NextHeaderPosition(int32_t entryPos) {
  // Computed without wrapping, so that the walk only ever moves forward: a size
  // beyond 2 GiB would otherwise step back onto this header or an earlier one,
  // and the walk would never end.
  int32_t dataPos = EntryDataPosition(entryPos);
  return dataPos < 0 ? -1 : PositionAfter(dataPos, archiveCursor.localHeader.compressedSize);
}

int32_t DataDescriptorLength(int32_t position) {
  uint32_t words[kDataDescriptorSize / 4];
  words[0] = 0;  // a read that delivers nothing leaves no signature
  SeekArchive(position, 0);
  int32_t delivered = ReadFromFile(program.archiveHandle, words, kDataDescriptorSize);
  // CRC-32, compressed and uncompressed size, in the local header's order. (A
  // descriptor without signature whose CRC-32 equals the signature is taken to
  // have one, and fails: one archive in four billion of that kind.)
  const uint8_t* expected = reinterpret_cast<const uint8_t*>(&archiveCursor.localHeader) +
                            offsetof(LocalFileHeader, crc32);
  int32_t length =
      words[0] == kDataDescriptorSignature ? kDataDescriptorSize : kDataDescriptorSize - 4;
  return delivered >= length && memcmp(words + (length - (kDataDescriptorSize - 4)) / 4, expected,
                                       kDataDescriptorSize - 4) == 0
             ? length
             : -1;
}
