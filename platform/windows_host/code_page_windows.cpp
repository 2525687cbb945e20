// qpsfx.exe stands for the same process as the Linux build: a Windows 10 process
// whose manifest's request for UTF-8 is honoured (qpsfx.exe's own manifest asks
// for it), on a system whose ANSI code page is 1252, so that both builds give the
// same verdict on every name. Conversions go through the Windows API, without
// best-fit mapping.
#include <windows.h>

#include <vector>

#include "archive/code_pages.h"
#include "platform/code_page.h"

namespace {

const int32_t kWesternCodePage = 1252;

}  // namespace

int32_t ProcessCodePage() { return kUtf8CodePage; }

int32_t SystemCodePage() { return kWesternCodePage; }

bool IsLeadByteOf(int32_t codePage, uint8_t byte) {
  return IsDBCSLeadByteEx(static_cast<UINT>(codePage), byte) != FALSE;
}

int32_t AnsiFromUtf16(int32_t codePage, const uint16_t* wide, int32_t length, char* ansi,
                      int32_t capacity, bool replace) {
  if (length <= 0) return -1;
  const wchar_t* text = reinterpret_cast<const wchar_t*>(wide);
  // UTF-8 holds every character and takes neither best fit nor a default character.
  bool utf8 = codePage == kUtf8CodePage;
  BOOL usedDefault = FALSE;
  int32_t written = WideCharToMultiByte(
      static_cast<UINT>(codePage), utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text, length,
      ansi, capacity, nullptr, utf8 ? nullptr : &usedDefault);
  if (written <= 0) return -1;
  if (utf8 || replace) return written;
  if (usedDefault) return -1;
  // Without best fit every character either maps to itself or is reported as
  // defaulted; reading the bytes back proves it, whatever the code page's tables.
  std::vector<wchar_t> back(static_cast<size_t>(length));
  int32_t units = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, ansi,
                                      written, back.data(), length);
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
