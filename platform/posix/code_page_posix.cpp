// The host tool and the tests take code page 1252 (Western European) for the
// ANSI code page, the one of most Windows systems the stub meets.
#include "platform/code_page.h"
#include "platform/posix/posix_host.h"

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

// The byte of code page 1252 for a UTF-16 unit, or -1 when it has none.
int32_t Cp1252Byte(uint16_t unit) {
  if (unit < kFirstHighControl || (unit > kLastHighControl && unit <= kLastByte)) return unit;
  for (int32_t i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit) return kFirstHighControl + i;
  }
  return -1;
}

uint32_t CodePointOfCp1252(uint8_t byte) {
  if (byte >= kFirstHighControl && byte <= kLastHighControl) {
    return kHighControls[byte - kFirstHighControl];
  }
  return byte;
}

void AppendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

int32_t AnsiFromUtf16(const uint16_t* wide, int32_t length, char* ansi, int32_t capacity) {
  if (length <= 0 || length > capacity) return -1;
  for (int32_t i = 0; i < length; ++i) {
    int32_t byte = Cp1252Byte(wide[i]);
    if (byte < 0) return -1;
    ansi[i] = static_cast<char>(byte);
  }
  return length;
}

std::string Utf8FromCp1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, CodePointOfCp1252(c));
  return out;
}
