#include <windows.h>
#include <string.h>

#include "platform/system.h"

const size_t kTempFileFolderLimit = MAX_PATH - 14;

uint32_t GetProgramPath(char* buffer, uint32_t size) {
  return GetModuleFileNameA(nullptr, buffer, size);
}

void GetCurrentFolder(char* buffer, uint32_t size) { GetCurrentDirectoryA(size, buffer); }

void GetTempFolder(char* buffer, uint32_t size) { GetTempPathA(size, buffer); }

void ToShortPath(char* text, uint32_t size) {
  // With the text's own length as the buffer size, the call writes only a form
  // that is shorter than the text; otherwise it leaves the text alone.
  GetShortPathNameA(text, text, size);
}

// GetTempFileNameA creates an empty file under a name no other file there has;
// that file gives way to a folder of the same name. Should something take the
// name in between, CreateDirectoryA fails rather than hand out a folder that
// another program made.
bool MakeUniqueFolder(const char* parent, char* path) {
  // The documented limit of GetTempFileNameA's folder; it keeps the name within
  // path's room. Wine does not check it and would write past path.
  if (strlen(parent) > kTempFileFolderLimit) return false;
  if (!GetTempFileNameA(parent, "qp", 0, path)) return false;
  DeleteFileA(path);
  return CreateDirectoryA(path, nullptr) != FALSE;
}

void RemoveEmptyFolder(const char* path) { RemoveDirectoryA(path); }
