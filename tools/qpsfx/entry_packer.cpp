#include "tools/qpsfx/entry_packer.h"

#include <errno.h>
#include <libdeflate.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zopfli/zopfli.h>

#include <algorithm>

#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/zip_crypt.h"

namespace {

std::string ReadWholeFile(const Source& source) {
  FILE* file = fopen(source.path.c_str(), "rb");
  if (file == nullptr) Refuse("cannot read " + source.path + ": " + strerror(errno));
  std::string data;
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
  }
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) Refuse("cannot read " + source.path + ": " + strerror(errno));
  return data;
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

}  // namespace

PackedEntry PackSource(const Source& source, const PackSettings& settings,
                       const EncryptionHeaderRandom& headerRandom) {
  PackedEntry packed;
  try {
    EntryFields& fields = packed.fields;
    fields.name = source.name;
    if (!IsAscii(source.name)) fields.flags |= kFlagUtf8Name;
    DosDateTime time = settings.fixedTime ? settings.time : DosTimeFromUnix(source.mtime, false);
    fields.modTime = time.time;
    fields.modDate = time.date;
    fields.versionNeeded = 10;
    if (source.isFolder) {
      fields.versionNeeded = 20;
      fields.externalAttributes = 0x10;  // FILE_ATTRIBUTE_DIRECTORY
      return packed;
    }
    std::string data = ReadWholeFile(source);
    packed.inputSize = data.size();
    fields.crc32 = libdeflate_crc32(0, data.data(), data.size());
    fields.uncompressedSize = static_cast<uint32_t>(data.size());
    std::string deflated;
    if (Compress(data, settings, deflated)) {
      fields.method = 8;
      fields.versionNeeded = 20;
      data.swap(deflated);
    }
    if (!settings.password.empty()) {
      unsigned char random[11];
      std::copy(headerRandom.begin(), headerRandom.end(), random);
      data = EncryptEntryData(data, settings.password, static_cast<uint8_t>(fields.crc32 >> 24),
                              random);
      fields.flags |= kFlagEncrypted;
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
