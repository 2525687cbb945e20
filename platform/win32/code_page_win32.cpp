#include <windows.h>

#include "archive/code_pages.h"
#include "platform/code_page.h"

namespace {

const int32_t kMaxRoundTripUnits = 260;

}  // namespace

int32_t ProcessCodePage() { return static_cast<int32_t>(GetACP()); }

// The system locale's ANSI code page as a number, not as the text of its digits.
int32_t SystemCodePage() {
  DWORD codePage = 0;
  // A failed call leaves codePage at 0.
  GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                 reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR));
  return codePage ? static_cast<int32_t>(codePage) : kDefaultAnsiCodePage;
}

bool IsLeadByteOf(int32_t codePage, uint8_t byte) {
  return IsDBCSLeadByteEx(static_cast<UINT>(codePage), byte) != FALSE;
}

int32_t AnsiFromUtf16(int32_t codePage, const uint16_t* wide, int32_t length, char* ansi,
                      int32_t capacity, bool replace) {
  if (length <= 0 || length > kMaxRoundTripUnits) return -1;
  const wchar_t* text = reinterpret_cast<const wchar_t*>(wide);
  // UTF-8 holds every character and takes neither flags nor a default character.
  bool utf8 = codePage == CP_UTF8;
  BOOL usedDefault = FALSE;
  int32_t written =
      WideCharToMultiByte(static_cast<UINT>(codePage), utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text,
                          length, ansi, capacity, nullptr, utf8 ? nullptr : &usedDefault);
  if (written <= 0) return -1;
  if (utf8 || replace) return written;
  if (usedDefault) return -1;
  // Without best fit every character either maps to itself or is reported as
  // defaulted; reading the bytes back proves it, whatever the code page's tables.
  wchar_t back[kMaxRoundTripUnits];
  int32_t units = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, ansi,
                                      written, back, kMaxRoundTripUnits);
  if (units != length) return -1;
  for (int32_t i = 0; i < length; ++i) {
    if (back[i] != text[i]) return -1;
  }
  return written;
}

int32_t Utf16FromAnsi(int32_t codePage, const char* ansi, int32_t length, uint16_t* wide,
                      int32_t capacity) {
  if (length <= 0) return -1;
  int32_t units = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, ansi,
                                      length, reinterpret_cast<wchar_t*>(wide), capacity);
  return units > 0 ? units : -1;
}
