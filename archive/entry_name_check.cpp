#include "archive/entry_name_check.h"

#include <string.h>

#include "archive/code_pages.h"
#include "archive/paths.h"

namespace {

// The superscript one, two and three: Windows reads COM¹ as COM1.
const uint16_t kSuperscriptOne = 0x00B9;
const uint16_t kSuperscriptTwo = 0x00B2;
const uint16_t kSuperscriptThree = 0x00B3;
const uint16_t kLastControlCharacter = 0x1F;
const uint16_t kFirstNonAscii = 0x80;
// The longest name the walk reads, in UTF-16 units, with room to spare.
const int32_t kMaxNameUnits = 260;

bool IsSeparator(uint16_t c) { return c == '/' || c == '\\'; }

// The character as the device names' letters and digits go: ASCII letters in
// upper case, the superscript digits as digits, any other character outside
// ASCII as 0 (no device name holds one).
char DeviceNameCharacter(uint16_t c) {
  if (c == kSuperscriptOne) return '1';
  if (c == kSuperscriptTwo) return '2';
  if (c == kSuperscriptThree) return '3';
  if (c >= kFirstNonAscii) return 0;
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..9 and LPT1..9 (with the superscript
// digits too), with any extension and trailing blanks, name devices in every
// folder: a file of that name would be written into the device and still pass
// its CRC check. A port's digit is compared as '#'.
const int32_t kLongestDevice = 7;
const char kDeviceNames[][kLongestDevice + 1] = {"CON",  "PRN",  "AUX",    "NUL",
                                                 "COM#", "LPT#", "CONIN$", "CONOUT$"};
const int32_t kPortNameLength = 4;

bool IsDeviceName(const uint16_t* component, const uint16_t* end) {
  const uint16_t* stem = component;
  while (stem < end && *stem != '.') ++stem;
  while (stem > component && stem[-1] == ' ') --stem;
  int32_t length = static_cast<int32_t>(stem - component);
  if (length > kLongestDevice) return false;
  char upper[kLongestDevice + 1] = {0};
  for (int32_t i = 0; i < length; ++i) upper[i] = DeviceNameCharacter(component[i]);
  char& portDigit = upper[kPortNameLength - 1];
  if (length == kPortNameLength && portDigit >= '1' && portDigit <= '9') portDigit = '#';
  for (const char* device : kDeviceNames) {
    if (memcmp(upper, device, sizeof upper) == 0) return true;
  }
  return false;
}

// Characters no Windows file name can hold: ':' (drive-relative paths and
// alternate data streams), the wildcards of a directory search ('<', '>' and
// '"' are wildcards to FindFirstFileA too, so the existence test would match
// other files), '|' and the control characters.
bool IsForbiddenCharacter(uint16_t c) {
  return c <= kLastControlCharacter || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' ||
         c == '"' || c == '|';
}

// Windows drops trailing dots and blanks from a component, so ". ." or "..."
// forms climb as ".." does.
bool IsClimbing(const uint16_t* component, const uint16_t* end) {
  int32_t dots = 0;
  for (const uint16_t* p = component; p < end; ++p) {
    if (*p == '.') {
      ++dots;
    } else if (*p != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

// A name written below targetFolder must stay below it: no root, no drive, no
// component that climbs.
bool IsSafeEntryName(const char* name) {
  uint16_t wide[kMaxNameUnits + 1];
  int32_t units = Utf16FromText(textCodePages.process, name, TextLength(name), wide, kMaxNameUnits);
  if (units <= 0 || IsSeparator(wide[0])) return false;
  // A separator behind the last character ends the last component as the others end.
  wide[units] = '/';
  const uint16_t* component = wide;
  for (const uint16_t* p = wide; p <= wide + units; ++p) {
    if (!IsSeparator(*p)) {
      if (IsForbiddenCharacter(*p)) return false;
      continue;
    }
    if (IsClimbing(component, p) || IsDeviceName(component, p)) return false;
    component = p + 1;
  }
  return true;
}
