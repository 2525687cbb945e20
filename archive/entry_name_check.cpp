#include "archive/entry_name_check.h"

#include <string.h>

#include "platform/types.h"

namespace {

// Code page 1252's superscript one, two and three: Windows reads COM¹ as COM1.
const uint8_t kSuperscriptOne = 0xB9;
const uint8_t kSuperscriptTwo = 0xB2;
const uint8_t kSuperscriptThree = 0xB3;
const uint8_t kLastControlCharacter = 0x1F;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsPortDigit(char c) {
  uint8_t byte = static_cast<uint8_t>(c);
  return (c >= '1' && c <= '9') || byte == kSuperscriptOne || byte == kSuperscriptTwo ||
         byte == kSuperscriptThree;
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..9 and LPT1..9 (with the superscript
// digits too), with any extension and trailing blanks, name devices in every
// folder: a file of that name would be written into the device and still pass
// its CRC check.
bool IsDeviceName(const char* component, const char* end) {
  const char* stem = component;
  while (stem < end && *stem != '.') ++stem;
  while (stem > component && stem[-1] == ' ') --stem;
  int32_t length = static_cast<int32_t>(stem - component);
  const int32_t kLongestDevice = 7;
  if (length < 3 || length > kLongestDevice) return false;
  char upper[kLongestDevice];
  for (int32_t i = 0; i < length; ++i) upper[i] = UpperCase(component[i]);
  if (length == 6) return memcmp(upper, "CONIN$", 6) == 0;
  if (length == 7) return memcmp(upper, "CONOUT$", 7) == 0;
  if (length == 5) return false;
  if (length == 4) {
    return IsPortDigit(upper[3]) && (memcmp(upper, "COM", 3) == 0 || memcmp(upper, "LPT", 3) == 0);
  }
  return memcmp(upper, "CON", 3) == 0 || memcmp(upper, "PRN", 3) == 0 ||
         memcmp(upper, "AUX", 3) == 0 || memcmp(upper, "NUL", 3) == 0;
}

// Characters no Windows file name can hold: ':' (drive-relative paths and
// alternate data streams), the wildcards of a directory search ('<', '>' and
// '"' are wildcards to FindFirstFileA too, so the existence test would match
// other files), '|' and the control characters.
bool IsForbiddenCharacter(char c) {
  return static_cast<uint8_t>(c) <= kLastControlCharacter || c == ':' || c == '*' || c == '?' ||
         c == '<' || c == '>' || c == '"' || c == '|';
}

}  // namespace

// A name written below targetFolder must stay below it: no root, no drive, no
// component that climbs. Windows drops trailing dots and blanks from a
// component, so ". ." or "..." forms count as climbing too.
bool IsSafeEntryName(const char* name) {
  if (IsSeparator(name[0])) return false;
  for (const char* p = name; *p; ++p) {
    if (IsForbiddenCharacter(*p)) return false;
  }
  const char* component = name;
  for (;;) {
    int32_t dots = 0;
    bool onlyDotsAndBlanks = true;
    const char* p = component;
    for (; *p && !IsSeparator(*p); ++p) {
      if (*p == '.') {
        ++dots;
      } else if (*p != ' ') {
        onlyDotsAndBlanks = false;
      }
    }
    if ((onlyDotsAndBlanks && dots >= 2) || IsDeviceName(component, p)) return false;
    if (!*p) return true;
    component = p + 1;
  }
}
