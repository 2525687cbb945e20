/*
 * Finds the ZIP end record near the end of the program's file and, from it, the span of the
 * central directory and the shift between the offsets its records give and positions in the file.
 * It then looks up the central record of an entry by its local header's position, to recover the
 * CRC-32 and sizes the local header left zero. CentralDirectory carries the state across calls:
 * start 0 makes the first lookup search for the end record, and next resumes each lookup behind
 * the last record that matched.
 */
#include "archive/central_directory.h"

#include <string.h>

#include "platform/files.h"
#include "platform/memory.h"
#include "startup/config_block.h"
#include "startup/startup.h"

namespace {

#pragma pack(push, 1)
struct EndRecord {
  uint32_t signature;
  uint16_t disk;
  uint16_t centralDisk;
  uint16_t diskEntries;
  uint16_t entries;
  uint32_t directorySize;
  uint32_t directoryOffset;
  uint16_t commentLength;
};
struct CentralRecord {
  uint32_t signature;
  uint16_t versionMadeBy;
  uint16_t versionNeeded;
  uint16_t flags;
  uint16_t method;
  uint16_t modTime;
  uint16_t modDate;
  uint32_t crc32;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
  uint16_t commentLength;
  uint16_t disk;
  uint16_t internalAttributes;
  uint32_t externalAttributes;
  uint32_t localHeaderOffset;
};
#pragma pack(pop)
static_assert(sizeof(EndRecord) == kEndRecordSize, "an end record is 22 bytes");
static_assert(sizeof(CentralRecord) == kCentralHeaderSize, "a central record is 46 bytes");

const int32_t kMaxCommentLength = 0xFFFF;

// Searches the file's last bytes backwards for the end record: the last one whose
// comment fits in the file (a signature appended to a signed file may follow it).
void FindEndRecord(CentralDirectory& directory) {
  directory.start = -1;
  int32_t fileSize = FileSizeOf(program.archiveHandle);
  // At most 22 + 65535 bytes can hold the end record with its comment. For example, a 1000-byte
  // file with archiveBase 200 gives a negative from, clamped to 200, so length is 800.
  int32_t from = fileSize - static_cast<int32_t>(sizeof(EndRecord) + kMaxCommentLength);
  if (from < sfxConfig.archiveBase) from = sfxConfig.archiveBase;
  int32_t length = fileSize - from;
  // Too few bytes for an end record: start stays -1.
  if (length < static_cast<int32_t>(sizeof(EndRecord))) return;
  uint8_t* tail = static_cast<uint8_t*>(AllocateMemory(static_cast<uint32_t>(length)));
  SetFilePosition(program.archiveHandle, from);
  if (ReadFromFile(program.archiveHandle, tail, length) == length) {
    // Backwards from the last place a whole record fits, so the first match is the one nearest the
    // end.
    for (int32_t i = length - static_cast<int32_t>(sizeof(EndRecord)); i >= 0; --i) {
      EndRecord end;
      memcpy(&end, tail + i, sizeof end);
      // A signature whose comment would run past the bytes read is skipped.
      if (end.signature != kEndRecordSignature ||
          i + static_cast<int32_t>(sizeof end) + end.commentLength > length) {
        continue;
      }
      int32_t endPos = from + i;
      // A directory reaching before archiveBase leaves start at -1, and the search stops here all
      // the same.
      if (end.directorySize <= static_cast<uint32_t>(endPos - sfxConfig.archiveBase)) {
        directory.end = endPos;
        directory.start = endPos - static_cast<int32_t>(end.directorySize);
        directory.next = directory.start;
        // For example, a directory found at 5000 whose record says 3000 gives shift 2000, so a
        // local offset of 0 stands for position 2000.
        directory.shift = static_cast<uint32_t>(directory.start) - end.directoryOffset;
      }
      break;
    }
  }
  ReleaseMemory(tail);
}

}  // namespace

bool TakeSizesFromCentralRecord(CentralDirectory& directory, int32_t entryPos,
                                LocalFileHeader& header) {
  // The end record is searched for once per walk.
  if (directory.start == 0) FindEndRecord(directory);
  if (directory.start < 0) return false;
  // From where the last lookup stopped to the end, then once more from the start.
  // Positions stay below 2 GiB, so the unsigned sums cannot wrap.
  for (int32_t pass = 0; pass < 2; ++pass) {
    uint32_t pos = static_cast<uint32_t>(pass ? directory.start : directory.next);
    CentralRecord record;
    while (pos + sizeof record <= static_cast<uint32_t>(directory.end)) {
      SetFilePosition(program.archiveHandle, static_cast<int32_t>(pos));
      if (ReadFromFile(program.archiveHandle, &record, sizeof record) != sizeof record ||
          record.signature != kCentralHeaderSignature) {
        return false;
      }
      // Advanced before the comparison, so that next lands behind the matching record.
      pos += sizeof record + record.nameLength + record.extraLength + record.commentLength;
      // Both sides are unsigned, so a shift made from a damaged offset wraps instead of
      // overflowing.
      if (record.localHeaderOffset + directory.shift == static_cast<uint32_t>(entryPos)) {
        header.crc32 = record.crc32;
        header.compressedSize = record.compressedSize;
        header.uncompressedSize = record.uncompressedSize;
        directory.next = static_cast<int32_t>(pos);
        return true;
      }
    }
  }
  return false;
}

int32_t StepOverDeferredSizes(CentralDirectory& directory, int32_t entryPos) {
  LocalFileHeader& header = archiveCursor.localHeader;
  // Only an entry that sets the flag and leaves its compressed size 0 needs the central record.
  if (!(header.flags & kDeferredSizesFlag) || header.compressedSize != 0) return 0;
  if (!TakeSizesFromCentralRecord(directory, entryPos, header)) return -1;
  // Uses the compressed size just taken from the central record.
  int32_t dataEnd = NextHeaderPosition(entryPos);
  return dataEnd < 0 ? -1 : DataDescriptorLength(dataEnd);
}
