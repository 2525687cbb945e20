/*
 * Records the process and system code pages, steps through 8-bit text one character at a time, and
 * converts text between code pages by way of UTF-16. IsLeadByte and the character steps read
 * textCodePages, so StartTextCodePages or StartSystemCodePages must run before any text is
 * examined. ConvertText decodes through Utf16FromText, which sends UTF-8 to the strict decoder
 * here and other code pages to the platform, then encodes the UTF-16 into the target code page.
 */
#include "archive/code_pages.h"

#include "platform/code_page.h"

// The code page of the texts as the block and the archive describe them. Zero
// until a program starts the record, which it does before it reads any text.
TextCodePages textCodePages;

namespace {

const uint32_t kMaxCodePoint = 0x10FFFF;
const uint32_t kFirstSurrogate = 0xD800;
const uint32_t kFirstLowSurrogate = 0xDC00;
const uint32_t kLastSurrogate = 0xDFFF;
const uint32_t kFirstSupplementary = 0x10000;
const uint8_t kFirstHighByte = 0x80;
// The longest text converted at once, in UTF-16 units: a name of 258 bytes.
const int32_t kMaxTextUnits = 260;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void StartTextCodePages(int32_t process, int32_t system) {
  textCodePages.process = process;
  textCodePages.system = system;
}

void StartSystemCodePages() {
  int32_t process = ProcessCodePage();
  StartTextCodePages(process, process == kUtf8CodePage ? SystemCodePage() : process);
}

bool IsLeadByte(uint8_t byte) {
  // Bytes below 0x80, and any byte under a UTF-8 process code page, never start a double-byte
  // character.
  return byte >= kFirstHighByte && textCodePages.process != kUtf8CodePage &&
         IsLeadByteOf(textCodePages.process, byte);
}

int32_t NextCharacterAt(const char* text, int32_t at) {
  // A lead byte just before the terminator counts as one byte, so the step never passes the
  // terminator.
  if (IsLeadByte(static_cast<uint8_t>(text[at])) && text[at + 1]) return at + 2;
  return at + 1;
}

int32_t LastCharacterAt(const char* text, int32_t length) {
  int32_t last = -1;
  // A double-byte trail cannot be told from a lead byte going backwards, so the walk starts at 0.
  // For example, "A", a lead byte and its trail, with length 3, step 0 → 1 → 3 and give 1.
  for (int32_t at = 0; at < length; at = NextCharacterAt(text, at)) last = at;
  return last;
}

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
    // A sequence cut off by the end of the text is invalid.
    if (following > length - i) return -1;
    for (int32_t k = 0; k < following; ++k) {
      uint8_t next = utf8[i++];
      if (!IsContinuation(next)) return -1;
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    if (codePoint < smallest || codePoint > kMaxCodePoint ||
        (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate)) {
      return -1;
    }
    if (codePoint >= kFirstSupplementary) {
      if (units + 2 > capacity) return -1;
      // For example, U+1F600 becomes 0xF600, then high unit 0xD83D and low unit 0xDE00.
      codePoint -= kFirstSupplementary;
      wide[units++] = static_cast<uint16_t>(kFirstSurrogate + (codePoint >> 10));
      wide[units++] = static_cast<uint16_t>(kFirstLowSurrogate + (codePoint & 0x3FF));
    } else {
      if (units + 1 > capacity) return -1;
      wide[units++] = static_cast<uint16_t>(codePoint);
    }
  }
  return units;
}

int32_t Utf16FromText(int32_t codePage, const char* text, int32_t length, uint16_t* wide,
                      int32_t capacity) {
  if (codePage == kUtf8CodePage) {
    return Utf16FromUtf8(reinterpret_cast<const uint8_t*>(text), length, wide, capacity);
  }
  // An empty non-UTF-8 text gives 0 units without asking the platform.
  if (length == 0) return 0;
  return Utf16FromAnsi(codePage, text, length, wide, capacity);
}

int32_t ConvertText(int32_t from, const char* text, int32_t length, int32_t to, char* out,
                    int32_t capacity, bool replace) {
  uint16_t wide[kMaxTextUnits];
  int32_t units = Utf16FromText(from, text, length, wide, kMaxTextUnits);
  // An empty source returns 0, and an invalid or overlong one returns -1, before anything is
  // written to out.
  if (units <= 0) return units;
  return AnsiFromUtf16(to, wide, units, out, capacity, replace);
}
