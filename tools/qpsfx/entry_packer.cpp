#include "tools/qpsfx/entry_packer.h"

#include <errno.h>
#include <libdeflate.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <zopfli/zopfli.h>

#include <algorithm>
#include <vector>

#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/zip_crypt.h"

namespace {

// The piece of a streamed file read or written at a time.
const size_t kStreamPiece = size_t(1) << 20;
// zlib's strongest level, taken for libdeflate's levels above it.
const int kZlibBestLevel = 9;
// Raw deflate data, without zlib's header and trailer, with its largest window.
const int kRawDeflateWindowBits = -15;
const int kZlibMemoryLevel = 8;

FILE* OpenSource(const Source& source) {
  FILE* file = fopen(source.path.c_str(), "rb");
  if (file == nullptr) Refuse("cannot read " + source.path + ": " + strerror(errno));
  return file;
}

// The whole file in data; false when it grew past limit since it was listed
// (it is then streamed instead).
bool ReadWholeFile(const Source& source, uint64_t limit, std::string& data) {
  FILE* file = OpenSource(source);
  // Room for an encryption header, put in front of the data in place.
  data.reserve(source.size + kEncryptionHeaderSize);
  data.resize(source.size);
  size_t got = data.empty() ? 0 : fread(&data[0], 1, data.size(), file);
  data.resize(got);
  // The file may have grown since it was listed; take all of it or refuse.
  char more[65536];
  size_t extra;
  while ((extra = fread(more, 1, sizeof more, file)) > 0) {
    data.append(more, extra);
    if (data.size() > kMaxFileSize - 1) {
      fclose(file);
      Refuse("cannot pack " + source.path + ": it grew to 2 GiB or more while being read");
    }
    if (data.size() > limit) {
      fclose(file);
      std::string().swap(data);
      return false;
    }
  }
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) Refuse("cannot read " + source.path + ": " + strerror(errno));
  return true;
}

// Deflate with libdeflate (and zopfli with --best), kept only when smaller than
// the data itself.
bool Compress(const std::string& data, const PackSettings& settings, std::string& out) {
  if (settings.level == 0 || data.size() < 2) return false;
  out.resize(data.size() - 1);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(settings.level);
  if (compressor == nullptr) Refuse("out of memory");
  size_t size =
      libdeflate_deflate_compress(compressor, data.data(), data.size(), &out[0], out.size());
  libdeflate_free_compressor(compressor);
  out.resize(size);
  if (settings.best) {
    ZopfliOptions options;
    ZopfliInitOptions(&options);
    options.numiterations = settings.iterations;
    unsigned char* zopfli = nullptr;
    size_t zopfliSize = 0;
    ZopfliCompress(&options, ZOPFLI_FORMAT_DEFLATE,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size(), &zopfli,
                   &zopfliSize);
    if (zopfliSize > 0 && zopfliSize < data.size() && (size == 0 || zopfliSize < size)) {
      out.assign(reinterpret_cast<char*>(zopfli), zopfliSize);
      size = zopfliSize;
    }
    free(zopfli);
  }
  return size > 0;
}

// Deflates a stream a piece at a time into a temporary file.
class StreamDeflater {
 public:
  explicit StreamDeflater(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, kRawDeflateWindowBits, kZlibMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      Refuse("out of memory");
    }
    file_.reset(tmpfile(), fclose);
    if (!file_) Refuse(std::string("cannot make a temporary file: ") + strerror(errno));
  }
  ~StreamDeflater() { deflateEnd(&stream_); }
  StreamDeflater(const StreamDeflater&) = delete;
  StreamDeflater& operator=(const StreamDeflater&) = delete;

  void Add(const char* data, size_t size, bool last) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = static_cast<uInt>(size);
    int status;
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      size_t produced = out_.size() - stream_.avail_out;
      if (produced > 0 && fwrite(out_.data(), 1, produced, file_.get()) != produced) {
        Refuse(std::string("cannot write a temporary file: ") + strerror(errno));
      }
      written_ += produced;
    } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  uint64_t Size() const { return written_; }
  std::shared_ptr<FILE> File() const { return file_; }

 private:
  z_stream stream_{};
  std::vector<char> out_ = std::vector<char>(kStreamPiece);
  std::shared_ptr<FILE> file_;
  uint64_t written_ = 0;
};

int ZlibLevel(const PackSettings& settings) {
  return settings.best ? kZlibBestLevel : std::min(settings.level, kZlibBestLevel);
}

// Reads the source a piece at a time for its CRC-32 and size, deflated into a
// temporary file unless the level is 0; the deflated data is kept only when
// smaller than the file.
void PackStreamed(const Source& source, const PackSettings& settings, PackedEntry& packed) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(OpenSource(source), fclose);
  std::unique_ptr<StreamDeflater> deflater;
  if (settings.level > 0) deflater.reset(new StreamDeflater(ZlibLevel(settings)));
  std::vector<char> piece(kStreamPiece);
  uint32_t crc = 0;
  uint64_t size = 0;
  for (;;) {
    size_t got = fread(piece.data(), 1, piece.size(), file.get());
    if (got < piece.size() && ferror(file.get())) {
      Refuse("cannot read " + source.path + ": " + strerror(errno));
    }
    crc = libdeflate_crc32(crc, piece.data(), got);
    size += got;
    if (size > kMaxFileSize - 1) {
      Refuse("cannot pack " + source.path + ": it grew to 2 GiB or more while being read");
    }
    bool last = got < piece.size();
    if (deflater) deflater->Add(piece.data(), got, last);
    if (last) break;
  }
  EntryFields& fields = packed.fields;
  packed.streamed = true;
  packed.inputSize = size;
  fields.crc32 = crc;
  fields.uncompressedSize = static_cast<uint32_t>(size);
  fields.compressedSize = static_cast<uint32_t>(size);
  if (deflater && deflater->Size() < size) {
    fields.method = kDeflated;
    fields.versionNeeded = 20;
    fields.compressedSize = static_cast<uint32_t>(deflater->Size());
    packed.deflated = deflater->File();
  }
}

// Writes size bytes read from file, encrypted when encryptor is given; refuses
// when the file ends early.
void CopyData(FILE* file, uint64_t size, const std::string& shownPath, EntryEncryptor* encryptor,
              SfxWriter& writer, uint32_t* crc) {
  std::vector<char> piece(kStreamPiece);
  std::string error;
  while (size > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, piece.size()));
    size_t got = fread(piece.data(), 1, want, file);
    if (got < want) {
      if (ferror(file)) Refuse("cannot read " + shownPath + ": " + strerror(errno));
      Refuse("cannot pack " + shownPath + ": it shrank while being packed");
    }
    if (crc != nullptr) *crc = libdeflate_crc32(*crc, piece.data(), got);
    if (encryptor != nullptr) encryptor->Encrypt(piece.data(), got);
    if (!writer.Write(piece.data(), got, error)) Refuse(error);
    size -= got;
  }
}

}  // namespace

void WriteStreamedData(const PackedEntry& packed, const Source& source,
                       const PackSettings& settings, SfxWriter& writer) {
  std::unique_ptr<EntryEncryptor> encryptor;
  std::string error;
  if (!settings.password.empty()) {
    encryptor.reset(new EntryEncryptor(settings.password));
    unsigned char random[11];
    std::copy(packed.headerRandom.begin(), packed.headerRandom.end(), random);
    std::string header = encryptor->Header(static_cast<uint8_t>(packed.fields.crc32 >> 24), random);
    if (!writer.Write(header, error)) Refuse(error);
  }
  if (packed.deflated) {
    FILE* file = packed.deflated.get();
    if (fseek(file, 0, SEEK_SET) != 0) {
      Refuse(std::string("cannot read a temporary file: ") + strerror(errno));
    }
    uint64_t size = packed.fields.compressedSize - (encryptor ? kEncryptionHeaderSize : 0);
    CopyData(file, size, "a temporary file", encryptor.get(), writer, nullptr);
    return;
  }
  // Stored: the source is read again, and must not have changed.
  std::unique_ptr<FILE, int (*)(FILE*)> file(OpenSource(source), fclose);
  uint32_t crc = 0;
  CopyData(file.get(), packed.inputSize, source.path, encryptor.get(), writer, &crc);
  if (crc != packed.fields.crc32 || fgetc(file.get()) != EOF) {
    Refuse("cannot pack " + source.path + ": it changed while being packed");
  }
}

PackedEntry PackSource(const Source& source, const PackSettings& settings,
                       const EncryptionHeaderRandom& headerRandom) {
  PackedEntry packed;
  try {
    EntryFields& fields = packed.fields;
    fields.name = source.name;
    if (!IsAscii(source.name)) fields.flags |= kUtf8NameFlag;
    DosDateTime time = settings.fixedTime ? settings.time : DosTimeFromUnix(source.mtime, false);
    fields.modTime = time.time;
    fields.modDate = time.date;
    fields.versionNeeded = 10;
    if (source.isFolder) {
      fields.versionNeeded = 20;
      fields.externalAttributes = 0x10;  // FILE_ATTRIBUTE_DIRECTORY
      return packed;
    }
    std::string data;
    if (source.size > settings.streamAbove || !ReadWholeFile(source, settings.streamAbove, data)) {
      PackStreamed(source, settings, packed);
      packed.headerRandom = headerRandom;
      if (!settings.password.empty()) {
        fields.flags |= kEncryptedFlag;
        fields.versionNeeded = 20;
        fields.compressedSize += kEncryptionHeaderSize;
      }
      return packed;
    }
    packed.inputSize = data.size();
    fields.crc32 = libdeflate_crc32(0, data.data(), data.size());
    fields.uncompressedSize = static_cast<uint32_t>(data.size());
    std::string deflated;
    if (Compress(data, settings, deflated)) {
      fields.method = kDeflated;
      fields.versionNeeded = 20;
      data.swap(deflated);
    }
    std::string().swap(deflated);
    if (!settings.password.empty()) {
      unsigned char random[11];
      std::copy(headerRandom.begin(), headerRandom.end(), random);
      EncryptEntryData(data, settings.password, static_cast<uint8_t>(fields.crc32 >> 24), random);
      fields.flags |= kEncryptedFlag;
      fields.versionNeeded = 20;
    }
    fields.compressedSize = static_cast<uint32_t>(data.size());
    packed.data.swap(data);
  } catch (const Refusal& refusal) {
    packed.failed = true;
    packed.refusal = refusal;
  }
  return packed;
}
