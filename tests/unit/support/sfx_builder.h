// Builds SFX files and ZIP archives byte by byte for the tests, independently of
// the core: headers, data descriptors, deflate through zlib, and the traditional
// encryption written from the ZIP application note.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/zip_format.h"
#include "platform/types.h"

struct ZipEntrySpec {
  std::string name;
  std::string data;           // the plain bytes of the entry
  uint16_t method = kStored;  // kStored, kDeflated (zlib, raw), anything else as given
  int level = 6;              // zlib level for method 8
  std::string password;       // not empty: traditional encryption
  uint16_t flags = 0;         // ORed into the header's flags (bits 0 and 3 are set as needed)
  std::string extra;          // the extra field
  bool streamed = false;      // bit 3, zero CRC and sizes in the header, descriptor behind the data
  int descriptorsAfter = 0;   // data descriptors (with signature) behind the data, true sizes kept
  bool descriptorSignature = true;        // false: descriptors without their signature
  std::optional<uint32_t> descriptorCrc;  // overrides the CRC-32 in the descriptors only
  std::optional<uint32_t> crc;            // overrides the CRC-32 written in the header
  std::optional<uint32_t> size;           // overrides the uncompressed size written everywhere
  std::optional<std::string> payload;     // overrides the compressed bytes (before encryption)
  uint16_t modTime = 0x6A4B;
  uint16_t modDate = 0x5B8C;
};

struct ZipLayout {
  std::string bytes;
  std::vector<uint32_t> headerOffsets;  // offset of each local header in bytes
};

// A ZIP archive of the entries, with central directory and end record unless
// centralDirectory is false. Offsets in the central directory count from base.
ZipLayout BuildZip(const std::vector<ZipEntrySpec>& entries, bool centralDirectory = true,
                   uint32_t base = 0);

// A configuration block: "@QP", flags, the three lengths, the texts, '.' filler to 256 bytes.
std::string BuildConfigBlock(uint8_t flags, const std::string& intro, const std::string& folder,
                             const std::string& command);

// The stub's place (kStubSize bytes: image when given, else the built stub where the
// build has one, as qpsfx refuses a file without it; zeros otherwise), then block
// and archive.
std::string BuildSfx(const std::string& block, const std::string& archive,
                     const std::string& image = std::string());

// An extra field record: id, the size of body, body.
std::string ExtraRecord(uint16_t id, const std::string& body);
// The Unicode Path record (kUnicodePathRecordId) other zippers add to a raw name: version, the
// raw name's CRC-32 and the UTF-8 name.
std::string UnicodePathRecord(const std::string& rawName, const std::string& utf8Name,
                              uint8_t version = 1);

std::string RawDeflate(const std::string& data, int level = 6, int strategy = 0);
// What zlib makes of a raw deflate stream, as far as it gets: the bytes a correct
// decoder writes before it stops. complete (when given) tells whether the stream
// reached its end; bytes behind the end are ignored.
std::string RawInflate(const std::string& stream, bool* complete = nullptr);
uint32_t ZipCrc(const std::string& data);
// Encrypts payload behind a 12-byte header whose last byte is checkByte.
std::string TraditionalEncrypt(const std::string& payload, const std::string& password,
                               uint8_t checkByte, uint32_t seed = 1);

std::string RandomBytes(size_t size, uint32_t seed);
// Text-like bytes that compress well but not trivially.
std::string TextLikeBytes(size_t size, uint32_t seed);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

// A fresh folder below the system's temporary folder, removed with its content.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs a shell command; returns its exit status.
int RunCommand(const std::string& command);
bool HaveProgram(const std::string& name);

// Opens an SFX file as the stub does at start-up (StartUp), and shuts down at the end.
struct OpenSfx {
  explicit OpenSfx(const std::string& path);
  ~OpenSfx();
  bool opened;
};

// The code pages of names and texts for a test's scope (StartTextCodePages);
// code page 1252 for both afterwards, as every test starts.
struct ScopedCodePages {
  ScopedCodePages(int32_t process, int32_t system);
  ~ScopedCodePages();
  ScopedCodePages(const ScopedCodePages&) = delete;
  ScopedCodePages& operator=(const ScopedCodePages&) = delete;
};

// An entry of the given name, plain bytes and method, everything else as
// ZipEntrySpec sets it.
inline ZipEntrySpec Entry(const std::string& name, const std::string& data, uint16_t method) {
  ZipEntrySpec entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  return entry;
}
