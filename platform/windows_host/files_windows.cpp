// The file services of the seam for qpsfx.exe: wide Windows calls on UTF-8
// paths. A file is written in place under a name that is free, else under a
// temporary name that takes its own with MoveFileExW; below the target folder no reparse point (a
// symbolic link, a junction, a mount point) is passed on the way to a file or folder.
#include <windows.h>
#include <stdio.h>

#include <set>
#include <string>

#include "platform/files.h"
#include "platform/posix/posix_host.h"
#include "platform/system_files.h"
#include "platform/windows_host/wide_path.h"

PosixFaults posixFaults;
PosixOutputMode posixOutputMode;

void ResetPosixFaults() { posixFaults = PosixFaults(); }

static int lastFileError;

static void NoteFileError() { lastFileError = ErrnoFromLastError(); }

int TakeLastFileError() {
  int error = lastFileError;
  lastFileError = 0;
  return error;
}

// Windows takes '/' and '\' alike: the path stays as it is.
std::string ToPosixPath(const char* path) { return path; }

// The temporary file in flight, kept where the console's control handler (a
// thread of its own) may read it.
static wchar_t inFlightPath[kTemporaryPathCapacity];
static volatile LONG hasInFlightPath;

void SetTemporaryFileInFlight(const char* path) {
  InterlockedExchange(&hasInFlightPath, 0);
  if (path == nullptr) return;
  std::wstring wide = WideFromUtf8(path);
  if (wide.size() >= kTemporaryPathCapacity) return;
  wide.copy(inFlightPath, wide.size());
  inFlightPath[wide.size()] = 0;
  InterlockedExchange(&hasInFlightPath, 1);
}

// Held while a file is written in place is made and noted: the console's
// control handler then finds either no file or one noted, never a file made but
// not noted, nor a name noted that another file may have.
static SRWLOCK creationLock = SRWLOCK_INIT;

// The file is open with FILE_SHARE_DELETE: it goes when the process ends.
void RemoveTemporaryFileInFlight() {
  AcquireSRWLockExclusive(&creationLock);
  if (InterlockedExchange(&hasInFlightPath, 0)) DeleteFileW(inFlightPath);
  ReleaseSRWLockExclusive(&creationLock);
}

static bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// True when the way from posixOutputMode.confinedTo to path passes a reparse
// point: every component below the confining folder, the last one only when
// withLast is set.
static bool PassesReparsePoint(const std::string& path, bool withLast) {
  const std::string& root = posixOutputMode.confinedTo;
  if (root.empty() || path.size() <= root.size() || !IsSeparator(path[root.size()])) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    if (path[i] != root[i] && !(IsSeparator(path[i]) && IsSeparator(root[i]))) return false;
  }
  for (size_t end = root.size() + 1;; ++end) {
    bool last = end == path.size();
    if (!last && !IsSeparator(path[end])) continue;
    if (last && !withLast) return false;
    DWORD attributes = GetFileAttributesW(WideFromUtf8(path.substr(0, end)).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return true;
    }
    if (last) return false;
  }
}

// Folders made while output is discarded: they exist for the walk, on no disk.
static std::set<std::string>& SinkFolders() {
  static std::set<std::string> folders;
  return folders;
}

static FileHandle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

static HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle SystemOpenForReading(const char* path) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) NoteFileError();
  return FromHandle(file);
}

FileHandle CreateOutputFile(const char* path) {
  if (PassesReparsePoint(path, true)) return kInvalidFile;
  HANDLE file =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) NoteFileError();
  return FromHandle(file);
}

FileHandle CreateNewFile(const char* path) {
  // Discarded output always goes to the sink, as a temporary file. No reparse
  // point on the way to the file; one at its name makes CREATE_NEW refuse.
  if (posixOutputMode.discard || PassesReparsePoint(path, false)) return kInvalidFile;
  AcquireSRWLockExclusive(&creationLock);
  HANDLE file =
      CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) SetTemporaryFileInFlight(path);
  ReleaseSRWLockExclusive(&creationLock);
  if (file == INVALID_HANDLE_VALUE) NoteFileError();
  return FromHandle(file);
}

// Made in the entry's own folder, as the Linux build makes it, so that both
// leave the same names behind when stopped.
FileHandle CreateTemporaryFile(const char*, const char* folder, char* temporaryPath) {
  if (posixOutputMode.discard) {
    temporaryPath[0] = 0;
    return FromHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  }
  if (posixFaults.failTemporary || PassesReparsePoint(folder, true)) return kInvalidFile;
  // Names of the process's own, counted up; one taken already is stepped over.
  static unsigned counter;
  const int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[32];
    snprintf(name, sizeof name, "\\qp%lX-%X.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
             ++counter);
    std::string path = std::string(folder) + name;
    if (path.size() >= static_cast<size_t>(kTemporaryPathCapacity)) return kInvalidFile;
    // Noted before it exists, so that an interruption right after finds it.
    SetTemporaryFileInFlight(path.c_str());
    HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      path.copy(temporaryPath, path.size());
      temporaryPath[path.size()] = 0;
      return FromHandle(file);
    }
    SetTemporaryFileInFlight(nullptr);
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  NoteFileError();
  return kInvalidFile;
}

bool MoveOverFile(const char* from, const char* to) {
  if (posixOutputMode.discard) return true;
  // Written under its own name: it keeps it.
  if (from == to) {
    InterlockedExchange(&hasInFlightPath, 0);
    return true;
  }
  if (posixFaults.failMove || PassesReparsePoint(to, false)) return false;
  if (!MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    NoteFileError();
    return false;
  }
  InterlockedExchange(&hasInFlightPath, 0);
  return true;
}

// Nothing is held from one entry to the next.
void ForgetEntryFolders() {}

bool DeleteOneFile(const char* path) {
  if (posixOutputMode.discard) return true;
  InterlockedExchange(&hasInFlightPath, 0);
  return DeleteFileW(WideFromUtf8(path).c_str()) != 0;
}

void (*posixAfterRead)(FileHandle file) = nullptr;

int32_t SystemRead(FileHandle file, void* buffer, int32_t count) {
  DWORD got = 0;
  if (count > 0 && !ReadFile(ToHandle(file), buffer, static_cast<DWORD>(count), &got, nullptr)) {
    got = 0;
  }
  if (posixAfterRead) posixAfterRead(file);
  return static_cast<int32_t>(got);
}

int64_t CurrentFilePosition(FileHandle file) {
  LARGE_INTEGER position;
  LARGE_INTEGER none = {};
  if (!SetFilePointerEx(ToHandle(file), none, &position, FILE_CURRENT)) return -1;
  return position.QuadPart;
}

int32_t WriteToFile(FileHandle file, const void* buffer, int32_t count) {
  if (posixFaults.shortWriteLimit >= 0 && count > posixFaults.shortWriteLimit) {
    count = posixFaults.shortWriteLimit;
  }
  DWORD written = 0;
  if (count > 0 &&
      !WriteFile(ToHandle(file), buffer, static_cast<DWORD>(count), &written, nullptr)) {
    NoteFileError();
  }
  return static_cast<int32_t>(written);
}

int32_t SystemSetPosition(FileHandle file, int32_t offset) {
  if (offset < 0) return -1;
  DWORD position = SetFilePointer(ToHandle(file), offset, nullptr, FILE_BEGIN);
  return position == INVALID_SET_FILE_POINTER ? -1 : static_cast<int32_t>(position);
}

bool SystemClose(FileHandle file) {
  if (!CloseHandle(ToHandle(file))) {
    NoteFileError();
    return false;
  }
  return !posixFaults.failClose;
}

bool FindFirstMatch(const char* pattern) {
  std::string path = pattern;
  const std::string listAll = "\\*.*";
  if (path.size() < listAll.size() ||
      path.compare(path.size() - listAll.size(), listAll.size(), listAll) != 0) {
    return NameExists(pattern);
  }
  std::string folder = path.substr(0, path.size() - listAll.size());
  if (posixOutputMode.discard) return SinkFolders().count(folder) > 0;
  if (PassesReparsePoint(folder, true)) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideFromUtf8(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool NameExists(const char* path) {
  std::string text = path;
  // Windows finds no file or folder by a name that ends in a separator.
  if (!text.empty() && IsSeparator(text.back())) return false;
  if (posixOutputMode.discard) return SinkFolders().count(text) > 0;
  if (PassesReparsePoint(text, false)) return false;
  DWORD attributes = GetFileAttributesW(WideFromUtf8(text).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A reparse point standing for a folder below the confining folder is no
  // folder to write into; one that stands for a file is there to be replaced.
  return !((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           PassesReparsePoint(text, true));
}

bool CreateOneFolder(const char* path) {
  std::string text = path;
  const std::string& refused = posixFaults.refuseFolder;
  if (!refused.empty() && text.size() >= refused.size() &&
      text.compare(text.size() - refused.size(), refused.size(), refused) == 0) {
    return false;
  }
  if (posixOutputMode.discard) return SinkFolders().insert(text).second;
  if (PassesReparsePoint(text, false)) return false;
  if (CreateDirectoryW(WideFromUtf8(text).c_str(), nullptr)) return true;
  NoteFileError();
  return false;
}

int32_t FileSizeOf(FileHandle file) {
  LARGE_INTEGER size;
  const LONGLONG kLargestSize = 0x7FFFFFFF;
  if (!GetFileSizeEx(ToHandle(file), &size) || size.QuadPart > kLargestSize) return -1;
  return static_cast<int32_t>(size.QuadPart);
}

// Any reparse point counts: a symbolic link, a junction, a mount point.
bool IsLinkOrJunction(const char* path) {
  if (posixOutputMode.discard) return false;
  DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
