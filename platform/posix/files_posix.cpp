#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/files.h"
#include "platform/posix/posix_host.h"
#include "platform/system_files.h"

PosixFaults posixFaults;
PosixOutputMode posixOutputMode;

void ResetPosixFaults() { posixFaults = PosixFaults(); }

static int lastFileError;

static void NoteFileError(int error) { lastFileError = error; }

int TakeLastFileError() {
  int error = lastFileError;
  lastFileError = 0;
  return error;
}

// The temporary file in flight, kept where a signal handler may read it.
static char inFlightPath[4096];
static volatile sig_atomic_t hasInFlightPath;

void SetTemporaryFileInFlight(const char* path) {
  hasInFlightPath = 0;
  if (path == nullptr || strlen(path) >= sizeof(inFlightPath)) return;
  strcpy(inFlightPath, path);
  hasInFlightPath = 1;
}

void RemoveTemporaryFileInFlight() {
  if (hasInFlightPath) unlink(inFlightPath);
  hasInFlightPath = 0;
}

// True when the way from posixOutputMode.confinedTo to path passes a symbolic
// link: every component below the confining folder, the last one only when
// withLast is set.
static bool PassesLink(const std::string& path, bool withLast) {
  const std::string& root = posixOutputMode.confinedTo;
  if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0 ||
      path[root.size()] != '/') {
    return false;
  }
  for (size_t end = path.find('/', root.size() + 1);; end = path.find('/', end + 1)) {
    bool last = end == std::string::npos;
    if (last && !withLast) return false;
    struct stat info;
    if (lstat(path.substr(0, last ? path.size() : end).c_str(), &info) == 0 &&
        S_ISLNK(info.st_mode)) {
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

static mode_t CreationMask() {
  static const mode_t mask = [] {
    mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

std::string ToPosixPath(const char* path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// Descriptors of output files, so that an injected close failure hits only those.
static std::set<int>& OutputFiles() {
  static std::set<int> files;
  return files;
}

FileHandle SystemOpenForReading(const char* path) {
  int fd = open(ToPosixPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    NoteFileError(errno);
    return kInvalidFile;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return kInvalidFile;
  }
  return fd;
}

FileHandle CreateOutputFile(const char* path) {
  int fd = open(ToPosixPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return kInvalidFile;
  OutputFiles().insert(fd);
  return fd;
}

FileHandle CreateTemporaryFile(const char* folder, char* temporaryPath) {
  if (posixOutputMode.discard) {
    temporaryPath[0] = 0;
    int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink >= 0) OutputFiles().insert(sink);
    return sink < 0 ? kInvalidFile : sink;
  }
  std::string folderPath = ToPosixPath(folder);
  if (posixFaults.failTemporary || PassesLink(folderPath, true)) return kInvalidFile;
  std::string path = folderPath + "/qpXXXXXX.tmp";
  const int kSuffixLength = 4;
  if (path.size() >= static_cast<size_t>(kTemporaryPathCapacity)) return kInvalidFile;
  // An interruption between making the file and noting it would leave it behind.
  sigset_t interruptions, saved;
  sigemptyset(&interruptions);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, signal);
  sigprocmask(SIG_BLOCK, &interruptions, &saved);
  int fd = mkostemps(&path[0], kSuffixLength, O_CLOEXEC);
  int error = errno;
  if (fd >= 0) SetTemporaryFileInFlight(path.c_str());
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (fd < 0) {
    NoteFileError(error);
    return kInvalidFile;
  }
  // mkstemp makes the file private; an extracted file gets the usual permissions.
  fchmod(fd, 0666 & ~CreationMask());
  memcpy(temporaryPath, path.c_str(), path.size() + 1);
  OutputFiles().insert(fd);
  return fd;
}

bool MoveOverFile(const char* from, const char* to) {
  if (posixOutputMode.discard) return true;
  std::string target = ToPosixPath(to);
  if (posixFaults.failMove || PassesLink(target, false)) return false;
  if (rename(ToPosixPath(from).c_str(), target.c_str()) != 0) {
    NoteFileError(errno);
    return false;
  }
  hasInFlightPath = 0;
  return true;
}

bool DeleteOneFile(const char* path) {
  if (posixOutputMode.discard) return true;
  hasInFlightPath = 0;
  return unlink(ToPosixPath(path).c_str()) == 0;
}

void (*posixAfterRead)(FileHandle file) = nullptr;

int64_t CurrentFilePosition(FileHandle file) {
  return static_cast<int64_t>(lseek(static_cast<int>(file), 0, SEEK_CUR));
}

int32_t SystemRead(FileHandle file, void* buffer, int32_t count) {
  // Like ReadFile on a disk file: deliver everything asked for unless the file ends.
  int32_t delivered = 0;
  while (delivered < count) {
    ssize_t n = read(static_cast<int>(file), static_cast<char*>(buffer) + delivered,
                     static_cast<size_t>(count - delivered));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    delivered += static_cast<int32_t>(n);
  }
  if (posixAfterRead) posixAfterRead(file);
  return delivered;
}

int32_t WriteToFile(FileHandle file, const void* buffer, int32_t count) {
  if (posixFaults.shortWriteLimit >= 0 && count > posixFaults.shortWriteLimit) {
    count = posixFaults.shortWriteLimit;
  }
  int32_t written = 0;
  while (written < count) {
    ssize_t n = write(static_cast<int>(file), static_cast<const char*>(buffer) + written,
                      static_cast<size_t>(count - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      NoteFileError(n < 0 ? errno : ENOSPC);
      break;
    }
    written += static_cast<int32_t>(n);
  }
  return written;
}

int32_t SystemSetPosition(FileHandle file, int32_t offset) {
  if (offset < 0) return -1;
  off_t position = lseek(static_cast<int>(file), offset, SEEK_SET);
  return position < 0 ? -1 : static_cast<int32_t>(position);
}

bool SystemClose(FileHandle file) {
  int fd = static_cast<int>(file);
  bool isOutput = OutputFiles().erase(fd) > 0;
  bool closed = close(fd) == 0;
  if (!closed) NoteFileError(errno);
  if (isOutput && posixFaults.failClose) return false;
  return closed;
}

bool FindFirstMatch(const char* pattern) {
  std::string path = ToPosixPath(pattern);
  const std::string listAll = "/*.*";
  if (path.size() < listAll.size() ||
      path.compare(path.size() - listAll.size(), listAll.size(), listAll) != 0) {
    return NameExists(pattern);
  }
  // Listing a folder: on Windows every folder but an empty drive root yields at
  // least "." here, so an existing folder is a match.
  path.resize(path.size() - listAll.size());
  if (posixOutputMode.discard) return SinkFolders().count(path) > 0;
  if (PassesLink(path, true)) return false;
  DIR* folder = opendir((path + "/").c_str());
  if (!folder) return false;
  closedir(folder);
  return true;
}

bool NameExists(const char* path) {
  std::string posixPath = ToPosixPath(path);
  // Windows finds no file or folder by a name that ends in a separator.
  if (!posixPath.empty() && posixPath.back() == '/') return false;
  if (posixOutputMode.discard) return SinkFolders().count(posixPath) > 0;
  if (PassesLink(posixPath, false)) return false;
  struct stat info;
  if (lstat(posixPath.c_str(), &info) != 0) return false;
  // A link to a folder below the confining folder is no folder to write into;
  // a link that stands for a file is there to be replaced.
  struct stat target;
  return !(S_ISLNK(info.st_mode) && PassesLink(posixPath, true) &&
           stat(posixPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
}

bool CreateOneFolder(const char* path) {
  std::string posixPath = ToPosixPath(path);
  const std::string& refused = posixFaults.refuseFolder;
  if (!refused.empty() && posixPath.size() >= refused.size() &&
      posixPath.compare(posixPath.size() - refused.size(), refused.size(), refused) == 0) {
    return false;
  }
  if (posixOutputMode.discard) return SinkFolders().insert(posixPath).second;
  if (PassesLink(posixPath, false)) return false;
  if (mkdir(posixPath.c_str(), 0755) == 0) return true;
  NoteFileError(errno);
  return false;
}
