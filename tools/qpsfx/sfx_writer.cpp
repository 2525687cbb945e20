/*
 * Writes the SFX file in one forward pass. Open puts the stub's image, padded with zeros to the
 * end ImageEndOfHeaders finds, and the block first. Write appends archive bytes, counting the
 * offset and feeding the checksum. AddCentralRecord gathers central records in memory, and Finish
 * writes them with the end record, patches the checksum into the header and renames the temporary
 * file over the target. Abort, also run by the destructor, closes and removes the temporary file
 * whenever file_ is still set, which Finish clears before it closes the file.
 */
#include "tools/qpsfx/sfx_writer.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/host_system.h"
#include "platform/posix/posix_host.h"
#include "startup/image_end.h"
#include "tools/qpsfx/zip_format.h"

namespace {

// Checked in Finish before any byte of the central directory is written, since the end record's
// entry count is 16 bits.
const uint32_t kMaxEntries = 0xFFFF;  // more needs Zip64, which the stub does not read
const char kStandardOutput[] = "-";

// What stands at path when it is not a regular file, which a rename would
// replace (a FIFO, a device node): empty for a regular file or nothing at all.
std::string NotARegularFile(const std::string& path) {
  struct stat info;
  // A failing stat is treated like a regular file: the empty result lets Open go on, and opening
  // the temporary file reports what is wrong.
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::string();
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
#ifdef S_ISSOCK  // Windows' runtime knows no sockets among files
  if (S_ISSOCK(info.st_mode)) return "a socket";
#endif
  if (S_ISCHR(info.st_mode)) return "a character device";
  if (S_ISBLK(info.st_mode)) return "a block device";
  return "not a regular file";
}

}  // namespace

SfxWriter::~SfxWriter() { Abort(); }

bool SfxWriter::Open(const std::string& path, const StubImage& stub, const std::string& block,
                     std::string& error, const std::string& shownPath) {
  // Only the head of the stub goes to ImageEndOfHeaders, which finds the image's end from its
  // headers; a stub shorter than kImageHeadersSize passes its whole size.
  int32_t headers = static_cast<int32_t>(std::min<size_t>(stub.bytes.size(), kImageHeadersSize));
  int32_t end = ImageEndOfHeaders(reinterpret_cast<const uint8_t*>(stub.bytes.data()), headers);
  // A stub longer than its image is refused; a shorter one is padded with zeros up to end by the
  // resize below.
  if (stub.bytes.size() > static_cast<size_t>(end)) {
    error = "the stub's image holds " + std::to_string(stub.bytes.size() - end) +
            " bytes behind its last section";
    return false;
  }
  std::string image = stub.bytes;
  image.resize(end, '\0');
  // checksumAt_ 0 means no checksum: either the stub needs none or ChecksumOffset found no PE
  // header.
  checksumAt_ = stub.needsChecksum ? ChecksumOffset(image) : 0;
  if (checksumAt_ > 0) checksum_.reset(new PeChecksum(checksumAt_));
  path_ = path;
  shownPath_ = shownPath.empty() ? path : shownPath;
  // Counted from the padded image, so it is where the first archive byte lands.
  archiveStart_ = image.size() + block.size();
  if (path == kStandardOutput) return OpenStandardOutput(image, block, error);
  std::string standing = NotARegularFile(path);
  if (!standing.empty()) {
    error = "cannot write " + shownPath_ + ": it is " + standing +
            ", and only a regular file is replaced";
    return false;
  }
  // The process number keeps two runs writing to the same path from sharing a temporary name; the
  // name is registered as in flight only once the file is open.
  tempPath_ = path + ".qpsfx-" + std::to_string(ProcessNumber()) + ".tmp";
  file_ = OpenOutputFile(tempPath_);
  if (file_ != nullptr) SetTemporaryFileInFlight(tempPath_.c_str());
  if (file_ == nullptr) {
    // The temporary file is ours, not the user's: name the path they gave.
    int reason = errno;
    // The folder keeps its trailing slash, e.g. "out/a.exe" gives "out/", and a bare name gives
    // "."; an ENOENT whose folder exists falls to the general message.
    std::string folder =
        path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    struct stat info;
    if (reason == ENOENT && stat(folder.c_str(), &info) != 0) {
      error = "cannot write " + shownPath_ + ": its folder does not exist";
    } else {
      error = "cannot write " + shownPath_ + " (" + strerror(reason) + ")";
    }
    return false;
  }
  // A 1 MiB buffer; the later fseek for the checksum flushes it before moving.
  setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  offset_ = 0;
  return Write(image, error) && Write(block, error);
}

// The SFX file goes to what standard output was; everything the command prints
// there goes to standard error instead, so that it never mixes with the file.
bool SfxWriter::OpenStandardOutput(const std::string& stub, const std::string& block,
                                   std::string& error) {
  toStandardOutput_ = true;
  shownPath_ = "standard output";
  if (IsTerminal(stdout)) {
    error = "-o - writes the SFX file to standard output, which is a terminal; redirect it";
    return false;
  }
  // Bytes already buffered for standard output must reach it before the descriptor behind it is
  // changed.
  fflush(stdout);
  // The duplicate keeps the real standard output for the file, then dup2 points STDOUT_FILENO at
  // standard error, so later prints to stdout land on standard error.
  int fd = dup(STDOUT_FILENO);
  if (fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
    error = std::string("cannot write to standard output (") + strerror(errno) + ")";
    // Only the duplicate is closed here; file_ exists only when fdopen succeeded.
    if (fd >= 0) close(fd);
    return false;
  }
  setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  offset_ = 0;
  return Write(stub, error) && Write(block, error);
}

bool SfxWriter::Write(const std::string& bytes, std::string& error) {
  return Write(bytes.data(), bytes.size(), error);
}

bool SfxWriter::Write(const void* data, size_t size, std::string& error) {
  // Checked before writing, so the file never passes kMaxSfxFileSize; limitReached_ lets the
  // caller refuse the input instead of reporting a broken write.
  if (offset_ + size > kMaxSfxFileSize) {
    error = "the SFX file would pass 2 GiB, more than the stub can read";
    limitReached_ = true;
    return false;
  }
  if (size > 0 && fwrite(data, 1, size, file_) != size) {
    error = "cannot write " + shownPath_ + " (" + strerror(errno) + ")";
    return false;
  }
  // Bytes are summed in the order written, so the running length PeChecksum keeps tells it where
  // its checksum field falls.
  if (checksum_) checksum_->Add(data, size);
  offset_ += size;
  return true;
}

bool SfxWriter::Finish(const std::string& comment, std::string& error) {
  if (entries_ > kMaxEntries) {
    error = std::to_string(entries_) + " entries are more than a ZIP archive without Zip64 holds";
    limitReached_ = true;
    return false;
  }
  // The central directory starts right behind the last entry; the offset fits the end record's 32
  // bits because Write holds the file below its size limit.
  uint64_t centralOffset = offset_;
  if (!Write(central_, error)) return false;
  std::string end = EndRecordBytes(entries_, static_cast<uint32_t>(central_.size()),
                                   static_cast<uint32_t>(centralOffset), comment);
  if (!Write(end, error)) return false;
  // Written only after the last byte is summed, so the value covers the whole file.
  if (checksum_ && !WriteChecksum(error)) return false;
  // file_ is cleared before closing so Abort, run by the destructor, does not close it again; each
  // failure below removes the temporary file itself.
  FILE* file = file_;
  file_ = nullptr;
  if (toStandardOutput_) {
    if (fclose(file) == 0) return true;
    error = std::string("cannot write to standard output (") + strerror(errno) + ")";
    return false;
  }
  // The file is flushed before the rename, so path_ is replaced only by a file written out in
  // full.
  if (!FlushToDisk(file)) {
    error = "cannot write " + shownPath_ + " (" + strerror(errno) + ")";
    fclose(file);
    unlink(tempPath_.c_str());
    SetTemporaryFileInFlight(nullptr);
    return false;
  }
  MarkAsProgram(file);
  if (fclose(file) != 0 || !ReplaceFileByRename(tempPath_, path_)) {
    error = "cannot write " + shownPath_ + " (" + strerror(errno) + ")";
    unlink(tempPath_.c_str());
    SetTemporaryFileInFlight(nullptr);
    return false;
  }
  SetTemporaryFileInFlight(nullptr);
  return true;
}

bool SfxWriter::WriteChecksum(std::string& error) {
  // Standard output cannot go back to the header: the checksum stays 0 there,
  // which Windows takes as "not computed" for a program.
  if (toStandardOutput_) return true;
  uint32_t value = checksum_->Value();
  // Little-endian, the byte order of the PE header.
  unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  // Seeks back to the field and then to the end again, leaving the stream positioned behind the
  // last byte.
  if (fseek(file_, static_cast<long>(checksumAt_), SEEK_SET) != 0 ||
      fwrite(bytes, 1, sizeof bytes, file_) != sizeof bytes || fseek(file_, 0, SEEK_END) != 0) {
    error = "cannot write " + shownPath_ + " (" + strerror(errno) + ")";
    return false;
  }
  return true;
}

void SfxWriter::Abort() {
  if (file_ == nullptr) return;
  fclose(file_);
  file_ = nullptr;
  // Standard output has no temporary file to remove.
  if (toStandardOutput_) return;
  unlink(tempPath_.c_str());
  SetTemporaryFileInFlight(nullptr);
}
