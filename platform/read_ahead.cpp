// The file last opened for reading (the archive) is read through a buffer, so
// that the small reads and short skips of a walk over many small entries cost
// no system call each. Reads of a buffer's size or more go to the file
// directly, after what the buffer still holds: they are never split into
// smaller system reads. Other files are not buffered.
#include <string.h>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/system_files.h"

namespace {

const int32_t kReadAheadSize = 4096;

struct ReadAhead {
  FileHandle file;
  int32_t start;   // file position of bytes[0]
  int32_t filled;  // bytes of the file in bytes[]
  int32_t used;    // of those, bytes already delivered
  uint8_t* bytes;
};

// The buffer is taken from the heap at the first opening and kept: static
// storage of its size would take room in the stub's image. The record is zero
// until then, which costs the image no initialised data: every program opens
// the archive before it reads or positions any file, so the file 0 it names
// meanwhile is never asked for.
ReadAhead readAhead;

// The buffer holds nothing; the file's own position is where reading goes on.
void EmptyBuffer(int32_t filePosition) {
  readAhead.start = filePosition;
  readAhead.filled = 0;
  readAhead.used = 0;
}

// Hands the buffer back to the file system: the file's own position is moved
// back to the first byte not yet delivered.
void ReleaseBuffer() {
  if (readAhead.file == kInvalidFile) return;
  if (readAhead.used < readAhead.filled) {
    SystemSetPosition(readAhead.file, readAhead.start + readAhead.used);
  }
  readAhead.file = kInvalidFile;
}

// The file position just after the buffer's bytes: the file's own position.
int32_t BufferEnd() { return readAhead.start + readAhead.filled; }

int32_t ReadThroughBuffer(uint8_t* out, int32_t count) {
  int32_t held = readAhead.filled - readAhead.used;
  int32_t delivered = count < held ? count : held;
  memcpy(out, readAhead.bytes + readAhead.used, static_cast<size_t>(delivered));
  readAhead.used += delivered;
  if (delivered == count) return delivered;

  int32_t end = BufferEnd();
  if (count - delivered >= kReadAheadSize) {
    int32_t direct = SystemRead(readAhead.file, out + delivered, count - delivered);
    if (direct < 0) direct = 0;
    EmptyBuffer(end + direct);
    return delivered + direct;
  }
  int32_t fresh = SystemRead(readAhead.file, readAhead.bytes, kReadAheadSize);
  EmptyBuffer(end);
  readAhead.filled = fresh < 0 ? 0 : fresh;
  int32_t more = count - delivered < readAhead.filled ? count - delivered : readAhead.filled;
  memcpy(out + delivered, readAhead.bytes, static_cast<size_t>(more));
  readAhead.used = more;
  return delivered + more;
}

}  // namespace

FileHandle OpenFileForReading(const char* path) {
  FileHandle file = SystemOpenForReading(path);
  if (file == kInvalidFile) return file;
  ReleaseBuffer();
  if (!readAhead.bytes) readAhead.bytes = static_cast<uint8_t*>(AllocateMemory(kReadAheadSize));
  readAhead.file = file;
  EmptyBuffer(0);  // a file opens at its start
  return file;
}

int32_t ReadFromFile(FileHandle file, void* buffer, int32_t count) {
  if (count <= 0) return 0;
  if (file != readAhead.file) return SystemRead(file, buffer, count);
  return ReadThroughBuffer(static_cast<uint8_t*>(buffer), count);
}

int32_t SetFilePosition(FileHandle file, int32_t offset) {
  if (file != readAhead.file) return SystemSetPosition(file, offset);
  // A position within the buffer (or just past it) needs no system call.
  if (offset >= readAhead.start && offset <= BufferEnd()) {
    readAhead.used = offset - readAhead.start;
    return offset;
  }
  int32_t position = SystemSetPosition(file, offset);
  // A refused positioning leaves the file, and so the buffer, where they were.
  if (position >= 0) EmptyBuffer(position);
  return position;
}

bool CloseFileHandle(FileHandle file) {
  if (file == readAhead.file) readAhead.file = kInvalidFile;
  return SystemClose(file);
}
