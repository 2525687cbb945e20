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
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(buffer, length);
  buffer[length] = 0;
}

uint32_t GetProgramPath(char* buffer, uint32_t size) {
  CopyText(buffer, size, ProgramPath());
  return static_cast<uint32_t>(lstrlenA(buffer));
}

void GetCurrentFolder(char* buffer, uint32_t size) {
  wchar_t folder[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  CopyText(buffer, size, length > 0 && length < MAX_PATH ? Utf8FromWide(folder) : "");
}

void GetTempFolder(char* buffer, uint32_t size) {
  wchar_t folder[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  CopyText(buffer, size, length > 0 && length <= MAX_PATH ? Utf8FromWide(folder) : "");
}

// The host tool shows and compares names as given: no short forms.
void ToShortPath(char*, uint32_t) {}

bool MakeUniqueFolder(const char* parent, char* path) {
  const int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[32];
    snprintf(name, sizeof name, "qp%lX-%X", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned>(GetTickCount() + attempt));
    std::string folder = std::string(parent) + name;
    if (folder.size() + 1 > kUniqueFolderPathSize) return false;
    if (CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr)) {
      CopyText(path, kUniqueFolderPathSize, folder);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

void RemoveEmptyFolder(const char* path) { RemoveDirectoryW(WideFromUtf8(path).c_str()); }
