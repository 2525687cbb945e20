#include <windows.h>
#include <string.h>

#include "platform/files.h"
#include "platform/system_files.h"

static HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle SystemOpenForReading(const char* path) {
  return reinterpret_cast<FileHandle>(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

static FileHandle OpenForWriting(const char* path, DWORD disposition) {
  return reinterpret_cast<FileHandle>(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle CreateOutputFile(const char* path) { return OpenForWriting(path, CREATE_ALWAYS); }

FileHandle CreateNewFile(const char* path) { return OpenForWriting(path, CREATE_NEW); }

// Another name of the "qpXXXX.tmp" form is tried when one is in use.
static bool NameInUse(const char* path) {
  DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
  // A folder of that name refuses to be opened as a file.
  return error == ERROR_ACCESS_DENIED && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Makes and opens a new file in the target folder, the shortest place it can
// have on the entry's volume (the rename works across folders there): a path
// that fits for the entry must not fail for its temporary file. Its name is
// "qpXXXX.tmp" (four hex digits), cut to what fits below MAX_PATH; the target
// folder leaves room for three characters at least. One CreateFileA per name:
// CREATE_NEW refuses a name in use, and the next number is tried. Numbers run on
// from one call to the next, starting at the tick count.
FileHandle CreateTemporaryFile(const char* targetFolder, const char*, char* temporaryPath) {
  static const char kName[] = "qp0000.tmp";
  static const char kHexDigits[] = "0123456789ABCDEF";
  const int32_t kLongestPath = MAX_PATH - 1;
  const int32_t kNumberStart = 2;
  const int32_t kNumberDigits = 4;
  const uint32_t kNumbers = 0x10000;
  static uint16_t nextNumber;

  int32_t length = static_cast<int32_t>(strlen(targetFolder));
  memcpy(temporaryPath, targetFolder, static_cast<size_t>(length));
  if (length > 0 && targetFolder[length - 1] != '\\') temporaryPath[length++] = '\\';
  int32_t room = kLongestPath - length;
  if (room <= 0) return kInvalidFile;
  memcpy(temporaryPath + length, kName, sizeof kName);
  if (room < static_cast<int32_t>(sizeof kName) - 1) temporaryPath[length + room] = 0;
  char* digits = temporaryPath + length + kNumberStart;
  if (nextNumber == 0) nextNumber = static_cast<uint16_t>(GetTickCount());
  for (uint32_t tried = 0; tried < kNumbers; ++tried) {
    uint32_t number = nextNumber++;
    for (int32_t i = kNumberDigits - 1; i >= 0; --i, number >>= 4) {
      // Digits cut off with the name are not written over its end.
      if (i < room - kNumberStart) digits[i] = kHexDigits[number & 0xF];
    }
    FileHandle file = CreateNewFile(temporaryPath);
    if (file != kInvalidFile) return file;
    if (!NameInUse(temporaryPath)) break;
  }
  return kInvalidFile;
}

bool MoveOverFile(const char* from, const char* to) {
  return from == to || MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Nothing is held from one entry to the next.
void ForgetEntryFolders() {}

bool DeleteOneFile(const char* path) { return DeleteFileA(path) != FALSE; }

int32_t SystemRead(FileHandle file, void* buffer, int32_t count) {
  DWORD delivered = 0;
  if (count <= 0) return 0;
  ReadFile(AsHandle(file), buffer, static_cast<DWORD>(count), &delivered, nullptr);
  return static_cast<int32_t>(delivered);
}

int32_t WriteToFile(FileHandle file, const void* buffer, int32_t count) {
  DWORD written = 0;
  if (count <= 0) return 0;
  WriteFile(AsHandle(file), buffer, static_cast<DWORD>(count), &written, nullptr);
  return static_cast<int32_t>(written);
}

int32_t SystemSetPosition(FileHandle file, int32_t offset) {
  DWORD position = SetFilePointer(AsHandle(file), offset, nullptr, FILE_BEGIN);
  return position == INVALID_SET_FILE_POINTER ? -1 : static_cast<int32_t>(position);
}

int32_t FileSizeOf(FileHandle file) {
  DWORD high = 0;
  DWORD size = GetFileSize(AsHandle(file), &high);
  return size == INVALID_FILE_SIZE || high != 0 || size > 0x7FFFFFFFu ? -1
                                                                      : static_cast<int32_t>(size);
}

bool SystemClose(FileHandle file) { return CloseHandle(AsHandle(file)) != FALSE; }

bool FindFirstMatch(const char* pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool NameExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool CreateOneFolder(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool IsLinkOrJunction(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
