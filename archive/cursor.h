// The archive cursor: the archive behind the stub is read strictly forward, one
// local file header after another, with absolute positions in the program's file.
#pragma once

#include "archive/zip_format.h"
#include "platform/types.h"

#pragma pack(push, 1)
struct LocalFileHeader {
  uint32_t signature;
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
};
#pragma pack(pop)
static_assert(sizeof(LocalFileHeader) == kLocalHeaderSize, "a local header is 30 bytes");

// Where a walk stands in the archive: the header read last, its position, and
// what is left of the current entry's data. One walk at a time owns it.
struct ArchiveCursor {
  LocalFileHeader localHeader;
  int32_t archivePos;
  uint32_t expectedSignature;
  int32_t bytesLeft;
};
extern ArchiveCursor archiveCursor;

// Starts the cursor at offset: nothing read yet, expectedSignature the
// local-header signature, and the file positioned there (SeekArchive).
void StartArchiveCursor(int32_t offset);
// Leaves the cursor as no walk had used it: nothing read, no position (-1).
void EndArchiveCursor();

// Positions archiveHandle at offset from the start of the file; archivePos
// becomes the new position, or -1 when positioning fails. origin is always 0.
void SeekArchive(int32_t offset, uint16_t origin);

// Reads the record at the current position. True: localHeader holds a local
// header, bytesLeft its compressed size, and the position is at the entry's name.
// Data descriptors standing where a header is expected are skipped.
bool ReadLocalHeader();

// Where the data of the current entry, whose header starts at entryPos, begins:
// behind its name and extra field; -1 when that lies beyond the 2 GiB that
// positions reach.
int32_t EntryDataPosition(int32_t entryPos);

// The length of the data descriptor at position, 16 with its signature or 12
// without, when it gives the CRC-32 and both sizes that localHeader holds; -1
// when it gives other values (or none).
int32_t DataDescriptorLength(int32_t position);

// Where the walk seeks the header that follows the current one, whose header
// starts at entryPos; -1 when that lies beyond the 2 GiB that positions reach.
int32_t NextHeaderPosition(int32_t entryPos);
