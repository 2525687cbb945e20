#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <map>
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

// The output file in flight, kept where a signal handler may read it: a name
// relative to a folder's descriptor (or to the current folder).
static char inFlightName[4096];
static volatile int inFlightFolder = AT_FDCWD;
static volatile sig_atomic_t hasInFlightPath;

static void SetInFlight(int folder, const char* name) {
  hasInFlightPath = 0;
  if (name == nullptr || strlen(name) >= sizeof(inFlightName)) return;
  strcpy(inFlightName, name);
  inFlightFolder = folder;
  hasInFlightPath = 1;
}

void SetTemporaryFileInFlight(const char* path) { SetInFlight(AT_FDCWD, path); }

// Whether an output file is being made, or the interruption that came meanwhile
// (kDeferredSignalBase + its number). Lock-free, so a handler on any thread may
// change it; the maker's exchange and the handler's compare-and-swap decide
// which of the two ends the process.
const int kNotMaking = 0;
const int kMakingFile = 1;
const int kDeferredSignalBase = 2;
static std::atomic<int> creationState{kNotMaking};
static_assert(std::atomic<int>::is_always_lock_free, "usable in a signal handler");

bool DeferInterruption(int signal) {
  int expected = kMakingFile;
  return creationState.compare_exchange_strong(expected, kDeferredSignalBase + signal);
}

void RemoveTemporaryFileInFlight() {
  if (hasInFlightPath) unlinkat(inFlightFolder, inFlightName, 0);
  hasInFlightPath = 0;
}

// The confining folder as a path without a trailing '/', or empty.
static std::string ConfiningFolder() {
  std::string root = posixOutputMode.confinedTo;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// True when path lies below the confining folder (not the folder itself).
static bool IsBelowConfiningFolder(const std::string& path, const std::string& root) {
  return !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         (path[root.size()] == '/' || root == "/");
}

int OpenFolderBeneath(const std::string& folder) {
  const int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  std::string root = ConfiningFolder();
  // The confining folder itself, and any folder outside it, is opened as named.
  if (!IsBelowConfiningFolder(folder, root)) {
    return open(folder.empty() ? "." : folder.c_str(), kFolderFlags);
  }
  int fd = open(root.c_str(), kFolderFlags);
  size_t begin = root.size();
  while (fd >= 0 && begin < folder.size()) {
    size_t end = folder.find('/', begin + 1);
    if (end == std::string::npos) end = folder.size();
    std::string component = folder.substr(begin + 1, end - begin - 1);
    begin = end;
    if (component.empty()) continue;
    int next = openat(fd, component.c_str(), kFolderFlags | O_NOFOLLOW);
    close(fd);
    fd = next;
  }
  return fd;
}

namespace {

// The folder that holds a path, opened as OpenFolderBeneath opens it, and the
// path's last component. fd is -1 when the folder cannot be reached that way.
struct ParentFolder {
  int fd;
  std::string name;
  ParentFolder(const ParentFolder&) = delete;
  ParentFolder& operator=(const ParentFolder&) = delete;
  explicit ParentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string(".")
                         : slash == 0               ? std::string("/")
                                                    : path.substr(0, slash);
    fd = OpenFolderBeneath(folder);
  }
  ~ParentFolder() {
    if (fd >= 0) close(fd);
  }
};

// The folder of the output file being written, held open from the creation of
// the file to its rename or removal: both happen in the very folder that was
// reached without links, whatever stands at its path meanwhile. One entry is
// written at a time.
struct OutputFolder {
  int fd = -1;
  std::string path;      // the folder's POSIX path, as it was opened
  std::string inFlight;  // the name of the file in flight in it; empty when none
};
OutputFolder outputFolder;

// The folders output went to, kept open for further entries in them (a walk
// writes many entries into each folder, in any order) until an entry fails or
// the walk forgets its folders; by POSIX path. When kOpenFoldersKept are open,
// all are closed before another is opened.
std::map<std::string, int> openFolders;
const size_t kOpenFoldersKept = 128;

void CloseOutputFolder() {
  // A file still in flight is noted by this folder's descriptor.
  if (!outputFolder.inFlight.empty()) hasInFlightPath = 0;
  for (const auto& folder : openFolders) close(folder.second);
  openFolders.clear();
  outputFolder = OutputFolder();
}

// The output folder at folderPath, opened as OpenFolderBeneath opens it unless
// it is open already; -1 when it cannot be reached that way.
int OutputFolderAt(const std::string& folderPath) {
  if (outputFolder.fd >= 0 && outputFolder.path == folderPath) return outputFolder.fd;
  auto found = openFolders.find(folderPath);
  int fd;
  if (found != openFolders.end()) {
    fd = found->second;
  } else {
    if (openFolders.size() >= kOpenFoldersKept) CloseOutputFolder();
    fd = OpenFolderBeneath(folderPath);
    if (fd < 0) return -1;
    openFolders[folderPath] = fd;
  }
  outputFolder.fd = fd;
  outputFolder.path = folderPath;
  outputFolder.inFlight.clear();
  return fd;
}

// Creates the file name in the output folder as O_EXCL creates it (never over
// anything of that name, never through a link) and notes it as the file in
// flight. An interruption between making the file and noting it would leave it
// behind, so one that comes meanwhile waits for the note (DeferInterruption):
// no system call per file to hold interruptions. -1, with errno, on failure.
int CreateInOutputFolder(const char* name) {
  creationState.store(kMakingFile);
  // Permissions as the creation mask leaves them, as for any file the user makes.
  int fd =
      openat(outputFolder.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  int error = errno;
  if (fd >= 0) {
    SetInFlight(outputFolder.fd, name);
    outputFolder.inFlight = name;
  }
  int state = creationState.exchange(kNotMaking);
  if (state >= kDeferredSignalBase) EndByInterruption(state - kDeferredSignalBase);
  errno = error;
  return fd;
}

// The in-flight file is gone or has its name: nothing is left to remove.
void ForgetFileInFlight() {
  hasInFlightPath = 0;
  outputFolder.inFlight.clear();
}

}  // namespace

// Folders made while output is discarded: they exist for the walk, on no disk.
static std::set<std::string>& SinkFolders() {
  static std::set<std::string> folders;
  return folders;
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

// The folder part of a POSIX path, as ParentFolder takes it.
static std::string FolderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

// The sink of a walk that discards its output.
static FileHandle OpenSink() {
  int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) return kInvalidFile;
  OutputFiles().insert(sink);
  return sink;
}

// A name that appears in its folder between the walk's look and the creation.
static void MakeNameAppear(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, posixFaults.nameAppears.data(), posixFaults.nameAppears.size());
  (void)written;
  close(fd);
  posixFaults.nameAppears.clear();
}

FileHandle CreateNewFile(const char* path) {
  // Discarded output always goes to the sink, as a temporary file.
  if (posixOutputMode.discard) return kInvalidFile;
  std::string posixPath = ToPosixPath(path);
  if (!posixFaults.nameAppears.empty()) MakeNameAppear(posixPath);
  size_t slash = posixPath.rfind('/');
  if (slash == std::string::npos) return kInvalidFile;
  std::string folderPath = FolderPart(posixPath);
  if (OutputFolderAt(folderPath) < 0) {
    NoteFileError(errno);
    return kInvalidFile;
  }
  int fd = CreateInOutputFolder(posixPath.c_str() + slash + 1);
  if (fd < 0) {
    NoteFileError(errno);
    return kInvalidFile;
  }
  OutputFiles().insert(fd);
  return fd;
}

FileHandle CreateTemporaryFile(const char*, const char* folder, char* temporaryPath) {
  if (posixOutputMode.discard) {
    temporaryPath[0] = 0;
    return OpenSink();
  }
  std::string folderPath = ToPosixPath(folder);
  if (posixFaults.failTemporary) return kInvalidFile;
  if (OutputFolderAt(folderPath) < 0) {
    NoteFileError(errno);
    return kInvalidFile;
  }
  const int kTries = 100;
  static uint32_t serial = static_cast<uint32_t>(getpid()) * 0x9E3779B1u;
  char name[sizeof "qp00000000.tmp"];
  std::string path;
  int fd = -1;
  for (int tried = 0; tried < kTries && fd < 0; ++tried) {
    serial = serial * 1664525u + 1013904223u + static_cast<uint32_t>(time(nullptr));
    snprintf(name, sizeof name, "qp%08x.tmp", serial);
    path = folderPath + "/" + name;
    if (path.size() >= static_cast<size_t>(kTemporaryPathCapacity)) {
      errno = ENAMETOOLONG;
      break;
    }
    fd = CreateInOutputFolder(name);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    NoteFileError(errno);
    CloseOutputFolder();
    return kInvalidFile;
  }
  memcpy(temporaryPath, path.c_str(), path.size() + 1);
  OutputFiles().insert(fd);
  return fd;
}

// True when path is the file in flight in the output folder.
static bool IsFileInFlight(const std::string& path) {
  return outputFolder.fd >= 0 && !outputFolder.inFlight.empty() &&
         path == outputFolder.path + "/" + outputFolder.inFlight;
}

bool MoveOverFile(const char* from, const char* to) {
  if (posixOutputMode.discard) return true;
  // Written under its own name: it keeps it.
  if (from == to) {
    ForgetFileInFlight();
    return true;
  }
  std::string source = ToPosixPath(from);
  std::string target = ToPosixPath(to);
  if (posixFaults.failMove) return false;
  // The temporary file takes its name inside the folder it was made in; a link
  // standing at that name is replaced, not followed.
  bool moved;
  std::string targetName = target.substr(target.rfind('/') + 1);
  if (IsFileInFlight(source) && FolderPart(target) == outputFolder.path) {
    moved = renameat(outputFolder.fd, outputFolder.inFlight.c_str(), outputFolder.fd,
                     targetName.c_str()) == 0;
  } else {
    ParentFolder sourceFolder(source);
    ParentFolder targetFolder(target);
    moved = sourceFolder.fd >= 0 && targetFolder.fd >= 0 &&
            renameat(sourceFolder.fd, sourceFolder.name.c_str(), targetFolder.fd,
                     targetFolder.name.c_str()) == 0;
  }
  if (!moved) {
    NoteFileError(errno);
    return false;
  }
  if (IsFileInFlight(source)) ForgetFileInFlight();
  return true;
}

bool DeleteOneFile(const char* path) {
  if (posixOutputMode.discard) return true;
  std::string posixPath = ToPosixPath(path);
  bool deleted;
  bool inFlight = IsFileInFlight(posixPath);
  if (inFlight) {
    deleted = unlinkat(outputFolder.fd, outputFolder.inFlight.c_str(), 0) == 0;
  } else {
    ParentFolder folder(posixPath);
    deleted = folder.fd >= 0 && unlinkat(folder.fd, folder.name.c_str(), 0) == 0;
  }
  // Forgotten only once gone: an interruption before that still removes it. The
  // entry failed, so nothing found in its folder is taken for granted.
  if (inFlight) CloseOutputFolder();
  return deleted;
}

void ForgetEntryFolders() { CloseOutputFolder(); }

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

int32_t FileSizeOf(FileHandle file) {
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0 || info.st_size > 0x7FFFFFFF) return -1;
  return static_cast<int32_t>(info.st_size);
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
  int fd = OpenFolderBeneath(path.empty() ? "/" : path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool NameExists(const char* path) {
  std::string posixPath = ToPosixPath(path);
  // Windows finds no file or folder by a name that ends in a separator.
  if (!posixPath.empty() && posixPath.back() == '/') return false;
  if (posixOutputMode.discard) return SinkFolders().count(posixPath) > 0;
  ParentFolder folder(posixPath);
  struct stat info;
  if (folder.fd < 0 || fstatat(folder.fd, folder.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  // A link that stands for a folder is no folder to write into; a link that
  // stands for a file is there to be replaced. Below the confining folder the
  // former is never followed, so it counts as missing.
  if (!S_ISLNK(info.st_mode) || !IsBelowConfiningFolder(posixPath, ConfiningFolder())) return true;
  struct stat target;
  return !(fstatat(folder.fd, folder.name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode));
}

bool CreateOneFolder(const char* path) {
  std::string posixPath = ToPosixPath(path);
  const std::string& refused = posixFaults.refuseFolder;
  if (!refused.empty() && posixPath.size() >= refused.size() &&
      posixPath.compare(posixPath.size() - refused.size(), refused.size(), refused) == 0) {
    return false;
  }
  if (posixFaults.foldersTaken > 0) {
    --posixFaults.foldersTaken;
    NoteFileError(EEXIST);
    return false;
  }
  if (posixOutputMode.discard) return SinkFolders().insert(posixPath).second;
  ParentFolder folder(posixPath);
  if (folder.fd >= 0 && mkdirat(folder.fd, folder.name.c_str(), 0755) == 0) return true;
  NoteFileError(errno);
  return false;
}

bool IsLinkOrJunction(const char* path) {
  if (posixOutputMode.discard) return false;
  struct stat info;
  return lstat(ToPosixPath(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
