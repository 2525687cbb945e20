/*
 * Fills caller-supplied char buffers with the program path, the current folder and the temp folder
 * as UTF-8, each cut to fit and terminated whenever the size is above zero, and removes files and
 * folders through the wide calls. GetProgramPath returns only what SetProgramPath stored before
 * it.
 */
#include <windows.h>
#include <stdio.h>

#include <string>

#include "platform/posix/posix_host.h"
#include "platform/system.h"
#include "platform/windows_host/wide_path.h"

static std::string& ProgramPath() {
  static std::string path;
  return path;
}

void SetProgramPath(const std::string& path) { ProgramPath() = path; }

static void CopyText(char* buffer, uint32_t size, const std::string& text) {
  if (size == 0) return;
  // Leaves room for the terminator: with size 5 and text "abcdefg", length is 4 and the buffer
  // holds "abcd".
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(buffer, length);
  buffer[length] = 0;
}

uint32_t GetProgramPath(char* buffer, uint32_t size) {
  CopyText(buffer, size, ProgramPath());
  // Counts the bytes copied, so a cut path reports its cut length.
  return static_cast<uint32_t>(lstrlenA(buffer));
}

void GetCurrentFolder(char* buffer, uint32_t size) {
  wchar_t folder[MAX_PATH];
  // A folder too long for the array makes the call return the size it needs, which is at least
  // MAX_PATH, so the result is an empty text.
  DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  CopyText(buffer, size, length > 0 && length < MAX_PATH ? Utf8FromWide(folder) : "");
}

void GetTempFolder(char* buffer, uint32_t size) {
  wchar_t folder[MAX_PATH + 1];
  // Here the returned length excludes the terminator, so a length up to MAX_PATH fits in MAX_PATH
  // + 1 units.
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  CopyText(buffer, size, length > 0 && length <= MAX_PATH ? Utf8FromWide(folder) : "");
}

// The host tool shows and compares names as given: no short forms.
void ToShortPath(char*, uint32_t) {}

uint32_t RandomNumber() {
  // Two calls in one process within the same tick return the same value.
  return static_cast<uint32_t>(GetCurrentProcessId()) * 0x9E3779B1u ^ GetTickCount();
}

void RemoveEmptyFolder(const char* path) { RemoveDirectoryW(WideFromUtf8(path).c_str()); }

// Removes what path names and, for a real folder, everything below it first. A
// link or junction is removed itself: its target is never entered.
static void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A path that does not exist is silently left alone.
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Read-only is cleared first; otherwise DeleteFileW and RemoveDirectoryW would refuse the entry.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!folder) {
    DeleteFileW(path.c_str());
    return;
  }
  // A folder that is a reparse point is not listed, so only the link itself goes to
  // RemoveDirectoryW below.
  if (!link) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  RemoveDirectoryW(path.c_str());
}

void RemoveFolderTree(const char* path) {
  std::wstring folder = WideFromUtf8(path);
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  RemoveTree(folder);
}
