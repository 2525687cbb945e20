// Writes an SFX file: the embedded stub, the configuration block, then the
// archive's records, with every offset counted from the start of the file so
// that ZIP readers see the SFX file as a plain ZIP archive. The file is written
// under a temporary name and takes its final name only when complete.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "tools/qpsfx/pe_resources.h"
#include "tools/qpsfx/stub_customisation.h"

class SfxWriter {
 public:
  SfxWriter() = default;
  ~SfxWriter();
  SfxWriter(const SfxWriter&) = delete;
  SfxWriter& operator=(const SfxWriter&) = delete;

  // Writes the stub's image, padded to where it ends by the stub's own rule
  // (ImageEndOfHeaders), then the block; a stub that needs one gets its checksum
  // over the whole file when it is finished. path "-" is standard output
  // (refused when it is a terminal); any other path that exists must be a
  // regular file. Messages name shownPath when given (the path as the user
  // wrote it), else path.
  bool Open(const std::string& path, const StubImage& stub, const std::string& block,
            std::string& error, const std::string& shownPath = std::string());
  // The file offset of the next byte written.
  uint64_t Offset() const { return offset_; }
  // The bytes of the stub and the block, where the archive begins.
  uint64_t ArchiveStart() const { return archiveStart_; }
  // False when the bytes would take the file past 2 GiB or cannot be written.
  bool Write(const std::string& bytes, std::string& error);
  bool Write(const void* data, size_t size, std::string& error);
  void AddCentralRecord(const std::string& record) {
    central_ += record;
    ++entries_;
  }
  // Writes the central directory and the end record, and gives the file its name.
  bool Finish(const std::string& comment, std::string& error);
  // Removes what was written; also done by the destructor when Finish did not run.
  void Abort();
  // True when a write or Finish failed because the file would need more than the
  // stub reads (2 GiB, or 65535 entries): the input is refused, nothing broke.
  bool LimitReached() const { return limitReached_; }

 private:
  // Writes the checksum over what was written into the stub's header.
  bool WriteChecksum(std::string& error);
  bool OpenStandardOutput(const std::string& stub, const std::string& block, std::string& error);

  FILE* file_ = nullptr;
  bool toStandardOutput_ = false;
  std::string path_;
  std::string shownPath_;
  std::string tempPath_;
  uint64_t offset_ = 0;
  std::string central_;
  uint32_t entries_ = 0;
  bool limitReached_ = false;
  uint64_t archiveStart_ = 0;
  size_t checksumAt_ = 0;
  std::unique_ptr<PeChecksum> checksum_;
};
