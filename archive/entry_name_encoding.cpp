#include "archive/entry_name_encoding.h"

#include "integrity/crc32.h"
#include "platform/code_page.h"

namespace {

const int32_t kExtraRecordHeaderSize = 4;
// Version (1 byte) and the CRC-32 of the raw name (4 bytes) precede the UTF-8 name.
const int32_t kUnicodePathPrefixSize = 5;
const uint8_t kUnicodePathVersion = 1;
const uint32_t kMaxCodePoint = 0x10FFFF;
const uint32_t kFirstSurrogate = 0xD800;
const uint32_t kLastSurrogate = 0xDFFF;
const uint32_t kFirstSupplementary = 0x10000;
// The longest name the walk reads, in UTF-16 units.
const int32_t kMaxNameUnits = 258;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

int32_t Utf16FromUtf8(const uint8_t* utf8, int32_t length, uint16_t* wide, int32_t capacity) {
  int32_t units = 0;
  int32_t i = 0;
  while (i < length) {
    uint8_t lead = utf8[i++];
    uint32_t codePoint;
    int32_t following;
    uint32_t smallest;
    if (lead < 0x80) {
      codePoint = lead, following = 0, smallest = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      codePoint = lead & 0x1F, following = 1, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      codePoint = lead & 0x0F, following = 2, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      codePoint = lead & 0x07, following = 3, smallest = kFirstSupplementary;
    } else {
      return -1;
    }
    if (following > length - i) return -1;
    for (int32_t k = 0; k < following; ++k) {
      uint8_t next = utf8[i++];
      if (!IsContinuation(next)) return -1;
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > kMaxCodePoint ||
        (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate)) {
      return -1;
    }
    if (codePoint >= kFirstSupplementary) {
      if (units + 2 > capacity) return -1;
      codePoint -= kFirstSupplementary;
      wide[units++] = static_cast<uint16_t>(kFirstSurrogate + (codePoint >> 10));
      wide[units++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      if (units + 1 > capacity) return -1;
      wide[units++] = static_cast<uint16_t>(codePoint);
    }
  }
  return units;
}

int32_t FindUnicodePathName(const uint8_t* extra, int32_t extraLength, const uint8_t* rawName,
                            int32_t rawLength, const uint8_t** name) {
  int32_t at = 0;
  while (extraLength - at >= kExtraRecordHeaderSize) {
    uint16_t id = Le16(extra + at);
    int32_t size = Le16(extra + at + 2);
    const uint8_t* body = extra + at + kExtraRecordHeaderSize;
    at += kExtraRecordHeaderSize + size;
    if (at > extraLength) return -1;
    if (id != kUnicodePathRecordId || size < kUnicodePathPrefixSize) continue;
    if (body[0] != kUnicodePathVersion) continue;
    uint32_t crc = 0xFFFFFFFFu;
    UpdateCrcBuffer(rawName, rawLength, crc);
    // A record whose CRC does not match was written for another name: a tool
    // renamed the entry and left the record behind.
    if ((crc ^ 0xFFFFFFFFu) != Le32(body + 1)) continue;
    *name = body + kUnicodePathPrefixSize;
    return size - kUnicodePathPrefixSize;
  }
  return -1;
}

NameConversion AnsiFromUtf8Name(const uint8_t* utf8, int32_t length, char* ansi, int32_t capacity) {
  int32_t used = 0;
  while (used < length && utf8[used]) ++used;
  uint16_t wide[kMaxNameUnits];
  int32_t units = Utf16FromUtf8(utf8, used, wide, kMaxNameUnits);
  if (units <= 0) return kNameUnconvertible;
  int32_t written = AnsiFromUtf16(wide, units, ansi, capacity);
  if (written <= 0) return kNameUnconvertible;
  ansi[written] = 0;
  return kNameConverted;
}

NameConversion ConvertEntryName(uint16_t flags, const uint8_t* rawName, int32_t rawLength,
                                const uint8_t* extra, int32_t extraLength, char* ansi,
                                int32_t capacity) {
  if (flags & kUtf8NameFlag) return AnsiFromUtf8Name(rawName, rawLength, ansi, capacity);
  const uint8_t* name;
  int32_t length = FindUnicodePathName(extra, extraLength, rawName, rawLength, &name);
  // An empty record name says nothing about the entry; the raw name stands.
  if (length <= 0) return kNameRaw;
  return AnsiFromUtf8Name(name, length, ansi, capacity);
}
