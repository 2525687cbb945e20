#include "archive/entry_name_encoding.h"

#include "integrity/crc32.h"

namespace {

const int32_t kExtraRecordHeaderSize = 4;
// Version (1 byte) and the CRC-32 of the raw name (4 bytes) precede the UTF-8 name.
const int32_t kUnicodePathPrefixSize = 5;
const uint8_t kUnicodePathVersion = 1;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

}  // namespace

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

// The name in text (cut at its first zero byte), of code page from, converted
// into the process code page.
static NameConversion NameInProcessCodePage(int32_t from, const uint8_t* text, int32_t length,
                                            char* name, int32_t capacity) {
  int32_t used = 0;
  while (used < length && text[used]) ++used;
  // An empty name says nothing about the entry; the raw name stands.
  if (used == 0) return kNameRaw;
  int32_t written = ConvertText(from, reinterpret_cast<const char*>(text), used,
                                textCodePages.process, name, capacity, false);
  if (written <= 0) return kNameUnconvertible;
  name[written] = 0;
  return kNameConverted;
}

NameConversion ConvertEntryName(uint16_t flags, const uint8_t* rawName, int32_t rawLength,
                                const uint8_t* extra, int32_t extraLength, char* name,
                                int32_t capacity) {
  if (flags & kUtf8NameFlag) {
    return NameInProcessCodePage(kUtf8CodePage, rawName, rawLength, name, capacity);
  }
  const uint8_t* recorded;
  int32_t length = FindUnicodePathName(extra, extraLength, rawName, rawLength, &recorded);
  if (length > 0) return NameInProcessCodePage(kUtf8CodePage, recorded, length, name, capacity);
  if (textCodePages.system == textCodePages.process) return kNameRaw;
  return NameInProcessCodePage(textCodePages.system, rawName, rawLength, name, capacity);
}
