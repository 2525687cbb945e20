/*
 * Finds where the stub's PE image ends in its own file, which is where the block and archive that
 * follow it begin. FindImageEnd reads the file's first bytes through the archive cursor and hands
 * them to ImageEndOfHeaders, which walks the section table and keeps the furthest raw-data end,
 * never less than kStubSize.
 */
#include "startup/image_end.h"

#include "archive/cursor.h"
#include "platform/files.h"
#include "startup/startup.h"
#include "startup/stub_size.h"

const uint32_t kLargestFileOffset = 0x7FFFFFFF;

static uint32_t ReadLe16(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

static uint32_t ReadLe32(const uint8_t* bytes) {
  return ReadLe16(bytes) | ReadLe16(bytes + 2) << 16;
}

int32_t ImageEndOfHeaders(const uint8_t* headers, int32_t length) {
  uint32_t end = kStubSize;
  if (length < kPeHeaderPointer + 4 || headers[0] != 'M' || headers[1] != 'Z') return end;
  uint32_t pe = ReadLe32(headers + kPeHeaderPointer);
  if (pe > static_cast<uint32_t>(length - kOptionalHeaderStart)) return end;
  if (ReadLe32(headers + pe) != kPeSignature) return end;
  uint32_t count = ReadLe16(headers + pe + kSectionCountField);
  uint32_t section = pe + kOptionalHeaderStart + ReadLe16(headers + pe + kOptionalSizeField);
  for (; count > 0 && section + kSectionHeaderSize <= static_cast<uint32_t>(length); --count) {
    uint32_t start = ReadLe32(headers + section + kRawPointerField);
    uint32_t sectionEnd = start + ReadLe32(headers + section + kRawSizeField);
    // A sum that wrapped past 32 bits is smaller than start and is skipped; e.g. start 0x400 and
    // size 0x7000 give 0x7400, under kStubSize 0x7C00, so end stays 0x7C00.
    if (sectionEnd >= start && sectionEnd <= kLargestFileOffset && sectionEnd > end) {
      end = sectionEnd;
    }
    section += kSectionHeaderSize;
  }
  return static_cast<int32_t>(end);
}

int32_t FindImageEnd() {
  uint8_t headers[kImageHeadersSize];
  SeekArchive(0);
  int32_t got = ReadFromFile(archiveCursor.file, headers, kImageHeadersSize);
  // A failed read is taken as no bytes read, which yields kStubSize.
  return ImageEndOfHeaders(headers, got < 0 ? 0 : got);
}
