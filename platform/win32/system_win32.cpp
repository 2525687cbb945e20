#include <windows.h>
#include <string.h>

#include "archive/paths.h"
#include "platform/memory.h"
#include "platform/system.h"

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

uint32_t RandomNumber() { return GetTickCount(); }

void RemoveEmptyFolder(const char* path) { RemoveDirectoryA(path); }

// Removes what the folder holds; path holds the folder and its backslash in its
// first `length` characters and has room for kPathCapacity.
static void RemoveFolderContents(char* path, uint32_t length) {
  memcpy(path + length, "*", 2);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const char* name = found.cFileName;
    if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
    uint32_t nameLength = strlen(name);
    // A path too long for the buffer is left where it is.
    if (length + nameLength + 2 > static_cast<uint32_t>(kPathCapacity)) continue;
    memcpy(path + length, name, nameLength + 1);
    DWORD attributes = found.dwFileAttributes;
    bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // A read-only file cannot be deleted; a link's attributes would be its target's.
      if (!link && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
      }
      DeleteFileA(path);
      continue;
    }
    // A junction or a folder link is removed as it stands: RemoveDirectoryA on the
    // link removes the link, whatever its target holds.
    if (!link) {
      path[length + nameLength] = '\\';
      RemoveFolderContents(path, length + nameLength + 1);
      path[length + nameLength] = 0;
    }
    RemoveDirectoryA(path);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

void RemoveFolderTree(const char* path) {
  char* buffer = static_cast<char*>(AllocateMemory(kPathCapacity));
  uint32_t length = strlen(path);
  if (length + 2 <= static_cast<uint32_t>(kPathCapacity)) {
    memcpy(buffer, path, length + 1);
    RemoveFolderContents(buffer, length);
    RemoveDirectoryA(path);
  }
  ReleaseMemory(buffer);
}
