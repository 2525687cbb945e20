// qpsfx.exe runs with UTF-8 as its ANSI code page (its manifest asks for it), as
// the stub does on Windows 10 1903 and later: names marked as UTF-8 stay UTF-8.
#include <windows.h>

#include "platform/code_page.h"

int32_t AnsiFromUtf16(const uint16_t* wide, int32_t length, char* ansi, int32_t capacity) {
  if (length <= 0) return -1;
  const wchar_t* units = reinterpret_cast<const wchar_t*>(wide);
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, length, nullptr, 0, nullptr,
                                  nullptr);
  if (bytes <= 0 || bytes > capacity) return -1;
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, length, ansi, capacity, nullptr,
                             nullptr);
}
