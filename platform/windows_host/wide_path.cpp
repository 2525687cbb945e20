/*
 * Converts between the UTF-8 text the rest of the code passes around and the UTF-16 that the wide
 * Windows calls take. It also maps the thread's last Windows error onto errno values.
 */
#include "platform/windows_host/wide_path.h"

#include <windows.h>
#include <errno.h>

namespace {

const UINT kWesternCodePage = 1252;

std::wstring WideFrom(UINT codePage, DWORD flags, const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = static_cast<int>(text.size());
  // The first call only measures and the second call fills. An empty input or a failed measurement
  // gives an empty result.
  int units = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], units);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring wide = WideFrom(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  // A text that fails strict UTF-8 decoding, such as a lone byte above 0x7F, is read again as code
  // page 1252.
  if (wide.empty() && !text.empty()) wide = WideFrom(kWesternCodePage, 0, text);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  int length = static_cast<int>(text.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  // A failed conversion yields an empty string, the same as an empty input.
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

int ErrnoFromLastError() {
  // Must be read right after the failing call, before any other call can replace the last error.
  // Codes not listed become EIO.
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return EIO;
  }
}
