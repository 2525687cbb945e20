#include <windows.h>

#include "platform/code_page.h"

namespace {

const int32_t kMaxRoundTripUnits = 260;

}  // namespace

int32_t AnsiFromUtf16(const uint16_t* wide, int32_t length, char* ansi, int32_t capacity) {
  if (length <= 0 || length > kMaxRoundTripUnits) return -1;
  const wchar_t* text = reinterpret_cast<const wchar_t*>(wide);
  BOOL usedDefault = FALSE;
  int32_t written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, ansi, capacity,
                                        nullptr, &usedDefault);
  if (written <= 0 || usedDefault) return -1;
  // Without best fit every character either maps to itself or is reported as
  // defaulted; reading the bytes back proves it, whatever the code page's tables.
  wchar_t back[kMaxRoundTripUnits];
  int32_t units =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, written, back, kMaxRoundTripUnits);
  if (units != length) return -1;
  for (int32_t i = 0; i < length; ++i) {
    if (back[i] != text[i]) return -1;
  }
  return written;
}
