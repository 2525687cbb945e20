/*
 * Reads a ZIP archive's end record and central directory through an InputFile, which reads any
 * input, a pipe included, by position. ReadZipDirectory reads only the file's tail and finds the
 * end record there with FindEndRecord. It refuses Zip64 and multi-disk archives, then reads the
 * central directory as one block and splits it into CentralEntry records. Offsets are measured
 * from where the directory really lies, so bytes placed before the archive show up as offsetShift.
 */
#include "tools/qpsfx/zip_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_system.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/zip_format.h"

namespace {

// The largest length a 16-bit comment field can give, so the end record starts at most this far
// before the last place a whole record fits.
const size_t kMaxCommentLength = 0xFFFF;
const size_t kSpoolPiece = size_t(1) << 20;

const unsigned char* At(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

// The end record: the last one whose comment ends exactly at the end of the
// file, or failing that the last one whose comment fits in the file.
bool FindEndRecord(const std::string& bytes, size_t& found) {
  if (bytes.size() < kEndRecordSize) return false;
  size_t lowest = bytes.size() - kEndRecordSize;
  lowest = lowest > kMaxCommentLength ? lowest - kMaxCommentLength : 0;
  bool fallback = false;
  size_t fallbackAt = 0;
  // Scans down from the last position where a whole record fits to lowest, inclusive, so the first
  // exact match found is the last one in the file. For example, a record whose comment length
  // reads 30 and which starts 30 bytes before that last position ends exactly at the end.
  for (size_t at = bytes.size() - kEndRecordSize + 1; at-- > lowest;) {
    if (GetLe32(At(bytes, at)) != kEndRecordSignature) continue;
    size_t end = at + kEndRecordSize + GetLe16(At(bytes, at + 20));
    if (end == bytes.size()) {
      found = at;
      return true;
    }
    // Of the records whose comment stops short of the end, the highest is kept; one whose comment
    // runs past the end is skipped.
    if (end < bytes.size() && !fallback) {
      fallback = true;
      fallbackAt = at;
    }
  }
  found = fallbackAt;
  return fallback;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

void InputFile::Open(const std::string& path) {
  path_ = path;
  fd_ = OpenInputByPosition(path);
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) Refuse("cannot read " + path + ": " + strerror(errno));
  if (S_ISDIR(info.st_mode)) Refuse("cannot read " + path + ": " + strerror(EISDIR));
  // A non-regular input is copied to a temporary file, and the second fstat then takes that file's
  // size.
  if (!S_ISREG(info.st_mode)) SpoolToTemporaryFile();
  if (fstat(fd_, &info) != 0) Refuse("cannot read " + path + ": " + strerror(errno));
  size_ = static_cast<uint64_t>(info.st_size);
}

// A pipe cannot be read by position: its bytes go to an unlinked temporary file
// first, and are read from there.
void InputFile::SpoolToTemporaryFile() {
  FILE* spool = tmpfile();
  if (spool == nullptr) Refuse(std::string("cannot make a temporary file: ") + strerror(errno));
  std::string piece(kSpoolPiece, '\0');
  ssize_t got;
  while ((got = read(fd_, &piece[0], piece.size())) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Refuse("cannot read " + path_ + ": " + strerror(errno));
    if (fwrite(piece.data(), 1, static_cast<size_t>(got), spool) != static_cast<size_t>(got)) {
      Refuse(std::string("cannot write a temporary file: ") + strerror(errno));
    }
  }
  // The FILE buffer must reach the file before the descriptor reads it by position.
  if (fflush(spool) != 0) Refuse(std::string("cannot write a temporary file: ") + strerror(errno));
  close(fd_);
  // The duplicate keeps the temporary file open after fclose.
  fd_ = dup(fileno(spool));
  fclose(spool);
  if (fd_ < 0) Refuse(std::string("cannot read a temporary file: ") + strerror(errno));
}

std::string InputFile::Read(uint64_t offset, size_t length) const {
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    long got = ReadAtPosition(fd_, &bytes[done], length - done, offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Refuse("cannot read " + path_ + ": " + strerror(errno));
    // At end of file, the bytes read so far are returned, fewer than asked.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

bool HasZip64Extra(const unsigned char* extra, size_t size) {
  size_t at = 0;
  while (at + 4 <= size) {
    uint16_t id = GetLe16(extra + at);
    uint16_t length = GetLe16(extra + at + 2);
    if (id == kZip64ExtraId) return true;
    // Each block is a 4-byte id and length header followed by its data; a length running past size
    // ends the walk at the next check.
    at += 4 + length;
  }
  return false;
}

bool ReadZipDirectory(const InputFile& file, ZipDirectory& directory, std::string& error) {
  // The end record and its comment stand in the file's last bytes.
  uint64_t tailAt = file.Size() > kEndRecordSize + kMaxCommentLength
                        ? file.Size() - (kEndRecordSize + kMaxCommentLength)
                        : 0;
  std::string tail = file.Read(tailAt, static_cast<size_t>(file.Size() - tailAt));
  size_t endInTail = 0;
  if (!FindEndRecord(tail, endInTail)) {
    error = "no end of central directory record: not a ZIP archive";
    return false;
  }
  size_t end = static_cast<size_t>(tailAt + endInTail);
  const unsigned char* record = At(tail, endInTail);
  uint16_t disk = GetLe16(record + 4);
  uint16_t centralDisk = GetLe16(record + 6);
  uint16_t diskEntries = GetLe16(record + 8);
  uint16_t entries = GetLe16(record + 10);
  uint32_t centralSize = GetLe32(record + 12);
  uint32_t centralOffset = GetLe32(record + 16);
  // A Zip64 locator sits directly before the end record, and its signature alone marks the archive
  // as Zip64, as do all-ones counts, sizes or offsets.
  std::string locator =
      end >= kZip64LocatorSize ? file.Read(end - kZip64LocatorSize, 4) : std::string();
  if ((locator.size() == 4 && GetLe32(At(locator, 0)) == kZip64LocatorSignature) ||
      entries == 0xFFFF || centralSize == 0xFFFFFFFF || centralOffset == 0xFFFFFFFF) {
    error = "the archive has Zip64 records, which the stub does not read";
    return false;
  }
  if (disk != 0 || centralDisk != 0 || diskEntries != entries) {
    error = "the archive is spread over several disks";
    return false;
  }
  if (centralSize > end) {
    error = "the central directory is larger than the file";
    return false;
  }
  // The directory is taken to lie directly before the end record, not at the offset it names. For
  // example, a stored offset of 1000 with the directory found at 5000 gives an offsetShift of
  // 4000.
  directory.centralStart = end - centralSize;
  directory.offsetShift =
      static_cast<int64_t>(directory.centralStart) - static_cast<int64_t>(centralOffset);
  directory.comment = tail.substr(endInTail + kEndRecordSize, GetLe16(record + 20));
  // The records, counted from the central directory's start.
  std::string bytes = file.Read(directory.centralStart, centralSize);
  // From here, end bounds the records inside bytes, which holds all centralSize bytes because they
  // end at the end record.
  end = centralSize;
  size_t at = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    // Each record is checked before its lengths are read and again with them, so At never points
    // past bytes.
    if (at + kCentralHeaderSize > end || GetLe32(At(bytes, at)) != kCentralHeaderSignature) {
      error = "the central directory is damaged at record " + std::to_string(i + 1);
      return false;
    }
    const unsigned char* p = At(bytes, at);
    size_t nameLength = GetLe16(p + 28);
    size_t extraLength = GetLe16(p + 30);
    size_t commentLength = GetLe16(p + 32);
    size_t size = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (at + size > end) {
      error = "the central directory is damaged at record " + std::to_string(i + 1);
      return false;
    }
    CentralEntry entry;
    entry.record = bytes.substr(at, size);
    entry.flags = GetLe16(p + 8);
    entry.method = GetLe16(p + 10);
    entry.crc32 = GetLe32(p + 16);
    entry.compressedSize = GetLe32(p + 20);
    entry.uncompressedSize = GetLe32(p + 24);
    entry.localOffset = GetLe32(p + 42);
    entry.name = bytes.substr(at + kCentralHeaderSize, nameLength);
    // A single all-ones size, offset or disk number, or a Zip64 extra block, refuses the whole
    // archive.
    if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
        entry.localOffset == 0xFFFFFFFF || GetLe16(p + 34) == 0xFFFF ||
        HasZip64Extra(p + kCentralHeaderSize + nameLength, extraLength)) {
      error = "entry " + entry.name + ": it has Zip64 records, which the stub does not read";
      return false;
    }
    directory.entries.push_back(std::move(entry));
    at += size;
  }
  return true;
}
