/*
 * Answers the system queries of the POSIX host: the program path the host set, the current and
 * temporary folders, a seed number, and removal of folders. Text goes back through CopyText, which
 * cuts it to the caller's buffer.
 */
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_host.h"
#include "platform/system.h"

static std::string& ProgramPath() {
  static std::string path;
  return path;
}

void SetProgramPath(const std::string& path) { ProgramPath() = path; }

// Copies at most size-1 bytes and ends them with a zero; size 0 writes nothing. Example: "/tmp/"
// into size 4 gives "/tm".
static void CopyText(char* buffer, uint32_t size, const std::string& text) {
  if (size == 0) return;
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

uint32_t GetProgramPath(char* buffer, uint32_t size) {
  CopyText(buffer, size, ProgramPath());
  return static_cast<uint32_t>(strlen(buffer));
}

void GetCurrentFolder(char* buffer, uint32_t size) {
  // A failing getcwd gives nullptr, reported as empty text.
  char* folder = getcwd(nullptr, 0);
  CopyText(buffer, size, folder ? folder : "");
  free(folder);
}

void GetTempFolder(char* buffer, uint32_t size) {
  const char* folder = getenv("TMPDIR");
  std::string text = folder && *folder ? folder : "/tmp";
  // The trailing '/' lets callers append a name directly.
  if (text.back() != '/') text += '/';
  CopyText(buffer, size, text);
}

// POSIX has no short names: the text stays as it is.
void ToShortPath(char*, uint32_t) {}

uint32_t RandomNumber() {
  // Two calls within the same second in one process return the same number.
  return static_cast<uint32_t>(getpid()) * 0x9E3779B1u ^ static_cast<uint32_t>(time(nullptr));
}

void RemoveEmptyFolder(const char* path) { rmdir(ToPosixPath(path).c_str()); }

static int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  // Failures are ignored; returning 0 keeps the walk going.
  remove(path);
  return 0;
}

void RemoveFolderTree(const char* path) {
  std::string folder = ToPosixPath(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Depth first, links not followed: a link is removed, not what it names.
  nftw(folder.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}
