// The host stands for a Windows 10 process whose manifest's request for UTF-8 is
// honoured, on a system whose ANSI code page is 1252 (Western European), the one
// of most Windows systems the stub meets. Code pages other than 1252 go through
// iconv, which maps without best fit unless asked to.
#include <iconv.h>
#include <string.h>

#include "archive/code_pages.h"
#include "platform/code_page.h"

namespace {

// Bytes 0x80..0x9F of code page 1252. Windows maps the five bytes the code page
// leaves undefined to the control characters of the same value, both ways.
const uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
const uint16_t kFirstHighControl = 0x80;
const uint16_t kLastHighControl = 0x9F;
const uint16_t kLastByte = 0xFF;
const int32_t kWesternCodePage = 1252;
const char kUtf16[] = "UTF-16LE";
const char kDefaultCharacter = '?';
const uint16_t kFirstHighSurrogate = 0xD800;
const uint16_t kFirstLowSurrogate = 0xDC00;

// The lead bytes of the double-byte code pages: Japanese (Shift JIS), then
// Simplified Chinese, Korean and Traditional Chinese, which share one range.
struct LeadByteRange {
  int32_t codePage;
  uint8_t first;
  uint8_t last;
};
const LeadByteRange kLeadByteRanges[] = {
    {932, 0x81, 0x9F}, {932, 0xE0, 0xFC}, {936, 0x81, 0xFE}, {949, 0x81, 0xFE}, {950, 0x81, 0xFE},
};

// The byte of code page 1252 for a UTF-16 unit, or -1 when it has none.
int32_t Cp1252Byte(uint16_t unit) {
  if (unit < kFirstHighControl || (unit > kLastHighControl && unit <= kLastByte)) return unit;
  for (int32_t i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit) return kFirstHighControl + i;
  }
  return -1;
}

uint16_t UnitOfCp1252(uint8_t byte) {
  if (byte >= kFirstHighControl && byte <= kLastHighControl) {
    return kHighControls[byte - kFirstHighControl];
  }
  return byte;
}

// Runs the whole input through iconv from one encoding into another; the bytes
// written, or -1 when a character has no form there or the output is full.
int32_t ConvertWithIconv(const char* to, const char* from, const char* in, size_t inBytes,
                         char* out, size_t outBytes) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return -1;
  char* source = const_cast<char*>(in);
  char* target = out;
  size_t room = outBytes;
  size_t result = iconv(converter, &source, &inBytes, &target, &room);
  if (result != static_cast<size_t>(-1))
    result = iconv(converter, nullptr, nullptr, &target, &room);
  iconv_close(converter);
  // iconv counts the characters it replaced by its own choice: none may be.
  if (result != 0 || inBytes != 0) return -1;
  return static_cast<int32_t>(outBytes - room);
}

// iconv's name of a Windows code page.
void IconvName(int32_t codePage, char (&name)[16]) {
  if (codePage == kUtf8CodePage) {
    memcpy(name, "UTF-8", sizeof "UTF-8");
    return;
  }
  char digits[12];
  int32_t count = 0;
  for (uint32_t value = static_cast<uint32_t>(codePage); value || count == 0; value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  int32_t at = 0;
  name[at++] = 'C';
  name[at++] = 'P';
  while (count > 0) name[at++] = digits[--count];
  name[at] = 0;
}

}  // namespace

int32_t ProcessCodePage() { return kUtf8CodePage; }

int32_t SystemCodePage() { return kWesternCodePage; }

bool IsLeadByteOf(int32_t codePage, uint8_t byte) {
  for (const LeadByteRange& range : kLeadByteRanges) {
    if (range.codePage == codePage && byte >= range.first && byte <= range.last) return true;
  }
  return false;
}

int32_t AnsiFromUtf16(int32_t codePage, const uint16_t* wide, int32_t length, char* ansi,
                      int32_t capacity, bool replace) {
  if (length <= 0) return -1;
  if (codePage == kWesternCodePage) {
    if (length > capacity) return -1;
    for (int32_t i = 0; i < length; ++i) {
      int32_t byte = Cp1252Byte(wide[i]);
      if (byte < 0 && !replace) return -1;
      ansi[i] = byte < 0 ? kDefaultCharacter : static_cast<char>(byte);
    }
    return length;
  }
  char name[16];
  IconvName(codePage, name);
  const char* text = reinterpret_cast<const char*>(wide);
  int32_t written = ConvertWithIconv(name, kUtf16, text, static_cast<size_t>(length) * 2, ansi,
                                     static_cast<size_t>(capacity));
  if (written >= 0 || !replace) return written;
  // One character at a time: those the code page lacks become '?'.
  written = 0;
  for (int32_t at = 0; at < length;) {
    int32_t units =
        at + 1 < length && wide[at] >= kFirstHighSurrogate && wide[at] < kFirstLowSurrogate ? 2 : 1;
    int32_t bytes = ConvertWithIconv(name, kUtf16, text + 2 * at, static_cast<size_t>(units) * 2,
                                     ansi + written, static_cast<size_t>(capacity - written));
    if (bytes < 0) {
      if (written == capacity) return -1;
      ansi[written] = kDefaultCharacter;
      bytes = 1;
    }
    written += bytes;
    at += units;
  }
  return written;
}

int32_t Utf16FromAnsi(int32_t codePage, const char* ansi, int32_t length, uint16_t* wide,
                      int32_t capacity) {
  if (length <= 0) return -1;
  if (codePage == kWesternCodePage) {
    if (length > capacity) return -1;
    for (int32_t i = 0; i < length; ++i) wide[i] = UnitOfCp1252(static_cast<uint8_t>(ansi[i]));
    return length;
  }
  char name[16];
  IconvName(codePage, name);
  int32_t bytes =
      ConvertWithIconv(kUtf16, name, ansi, static_cast<size_t>(length),
                       reinterpret_cast<char*>(wide), static_cast<size_t>(capacity) * 2);
  return bytes < 0 ? -1 : bytes / 2;
}
