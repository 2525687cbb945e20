/*
 * Builds test inputs for the self-extractor: ZIP records in little-endian, raw deflate streams
 * through zlib, payloads under traditional ZIP encryption, config blocks and whole SFX files made
 * of stub, block and archive. BuildZip is the centre: each ZipEntrySpec becomes a payload that is
 * given, deflated or stored, is encrypted when it has a password, and is written after its local
 * header. A matching central record is gathered on the side, then appended with an end record.
 * Helpers for files, temporary directories, shell commands and scoped core state (OpenSfx,
 * ScopedCodePages) complete it.
 */
#include "tests/unit/support/sfx_builder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "archive/code_pages.h"
#include "platform/posix/posix_host.h"
#include "startup/startup.h"
#include "startup/stub_size.h"

namespace {

// Low byte first, and only the low 16 bits are kept, so 0x12345 writes 45 23.
void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Two halves, low half first, so 0x11223344 writes 44 33 22 11.
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Key state of traditional ZIP encryption: Update mixes one plaintext byte into the three keys,
// and Stream derives the next keystream byte from k2.
struct Keys {
  uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
  // One table step of zlib's CRC-32, without the inversions that crc32() applies around a whole
  // buffer.
  static uint32_t Crc(uint32_t crc, uint8_t b) {
    return static_cast<uint32_t>(get_crc_table()[(crc ^ b) & 0xFF]) ^ (crc >> 8);
  }
  void Update(uint8_t c) {
    k0 = Crc(k0, c);
    // Unsigned arithmetic, so the product wraps modulo 2^32.
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = Crc(k2, static_cast<uint8_t>(k1 >> 24));
  }
  uint8_t Stream() const {
    uint32_t t = (k2 & 0xFFFF) | 2;  // uint16_t would multiply as int and overflow
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
};

}  // namespace

// Standard CRC-32 of the whole string; the value the headers carry and the one the tests compare
// with.
uint32_t ZipCrc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// windowBits -15 means raw deflate with no zlib wrapper; output made before an error or a
// truncated end is still returned, and *complete is true only when the stream's end was reached.
std::string RawInflate(const std::string& stream, bool* complete) {
  z_stream z{};
  std::string out;
  int status = inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  char buffer[65536];
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    // Each chunk's output is kept before the status is judged, so partial data survives a failing
    // stream.
    out.append(buffer, sizeof buffer - z.avail_out);
    // Input used up before the end: zlib waits for more that never comes.
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  if (complete) *complete = status == Z_STREAM_END;
  return out;
}

// Raw stream with memLevel 9, made in one Z_FINISH call into a buffer of deflateBound plus 64; any
// other result throws.
std::string RawDeflate(const std::string& data, int level, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The keys are seeded with the password, then 11 seeded random bytes and the check byte form a
// 12-byte header ahead of the payload, so 100 payload bytes encrypt to 112.
std::string TraditionalEncrypt(const std::string& payload, const std::string& password,
                               uint8_t checkByte, uint32_t seed) {
  Keys keys;
  for (unsigned char c : password) keys.Update(c);
  std::string plain = RandomBytes(11, seed);
  plain += static_cast<char>(checkByte);
  plain += payload;
  std::string out;
  out.reserve(plain.size());
  for (unsigned char c : plain) {
    // Each byte is XORed with the current keystream byte before the keys take in the plaintext
    // byte; the reverse order gives another stream.
    out += static_cast<char>(c ^ keys.Stream());
    keys.Update(c);
  }
  return out;
}

ZipLayout BuildZip(const std::vector<ZipEntrySpec>& entries, bool centralDirectory, uint32_t base) {
  ZipLayout layout;
  std::string central;
  for (const ZipEntrySpec& e : entries) {
    // A given crc overrides the computed one, so headers can be made to disagree with the data.
    uint32_t crc = e.crc ? *e.crc : ZipCrc(e.data);
    std::string payload;
    // A given payload goes in verbatim, never deflated, but is still encrypted when a password is
    // set.
    if (e.payload) {
      payload = *e.payload;
    } else if (e.method == kDeflated) {
      payload = RawDeflate(e.data, e.level);
    } else {
      payload = e.data;
    }
    uint16_t flags = e.flags;
    if (!e.password.empty()) flags |= kEncryptedFlag;
    if (e.streamed) flags |= kDeferredSizesFlag;
    if (!e.password.empty()) {
      // With deferred sizes the check byte is the high byte of modTime, else the top byte of the
      // CRC: CRC 0xA1B2C3D4 gives 0xA1, modTime 0x6C45 gives 0x6C.
      uint8_t check = (flags & kDeferredSizesFlag) ? static_cast<uint8_t>(e.modTime >> 8)
                                                   : static_cast<uint8_t>(crc >> 24);
      payload = TraditionalEncrypt(payload, e.password, check);
    }
    // Offsets count from the start of the archive bytes; base shifts them to positions in the SFX
    // file.
    uint32_t offset = static_cast<uint32_t>(layout.bytes.size());
    layout.headerOffsets.push_back(offset);
    std::string& out = layout.bytes;
    Put32(out, kLocalHeaderSignature);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put16(out, e.modTime);
    Put16(out, e.modDate);
    // Streamed entries leave CRC and both sizes zero here; the values follow in a data descriptor.
    Put32(out, e.streamed ? 0 : crc);
    Put32(out, e.streamed ? 0 : static_cast<uint32_t>(payload.size()));
    // A given size overrides the uncompressed size, independent of the data.
    uint32_t size = e.size ? *e.size : static_cast<uint32_t>(e.data.size());
    Put32(out, e.streamed ? 0 : size);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(e.extra.size()));
    out += e.name;
    out += e.extra;
    out += payload;
    // descriptorsAfter adds descriptors beyond the one a streamed entry needs; each has an
    // optional signature, then CRC, compressed and uncompressed size.
    int descriptors = e.descriptorsAfter + (e.streamed ? 1 : 0);
    for (int i = 0; i < descriptors; ++i) {
      if (e.descriptorSignature) Put32(out, kDataDescriptorSignature);
      Put32(out, e.descriptorCrc ? *e.descriptorCrc : crc);
      Put32(out, static_cast<uint32_t>(payload.size()));
      Put32(out, size);
    }
    // The central record always carries the real CRC and sizes, even for streamed entries, with no
    // extra field.
    Put32(central, kCentralHeaderSignature);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put16(central, e.modTime);
    Put16(central, e.modDate);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(payload.size()));
    Put32(central, size);
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, base + offset);
    central += e.name;
  }
  // Without a central directory only local headers, data and descriptors remain.
  if (centralDirectory) {
    uint32_t centralOffset = base + static_cast<uint32_t>(layout.bytes.size());
    layout.bytes += central;
    Put32(layout.bytes, kEndRecordSignature);
    // Disk numbers are zero, and the entry counts go through Put16, so counts above 65535 keep
    // only their low 16 bits.
    Put16(layout.bytes, 0);
    Put16(layout.bytes, 0);
    Put16(layout.bytes, static_cast<uint32_t>(entries.size()));
    Put16(layout.bytes, static_cast<uint32_t>(entries.size()));
    Put32(layout.bytes, static_cast<uint32_t>(central.size()));
    Put32(layout.bytes, centralOffset);
    Put16(layout.bytes, 0);
  }
  return layout;
}

// Flags and the three lengths take one byte each, so a length keeps only its low 8 bits; dots pad
// the block to at least 256 bytes, and longer blocks stay whole. Intro "Hi" with empty folder and
// command gives 9 bytes, then 247 dots.
std::string BuildConfigBlock(uint8_t flags, const std::string& intro, const std::string& folder,
                             const std::string& command) {
  std::string block = "@QP";
  block += static_cast<char>(flags);
  block += static_cast<char>(intro.size());
  block += static_cast<char>(folder.size());
  block += static_cast<char>(command.size());
  block += intro + folder + command;
  if (block.size() < 256) block.append(256 - block.size(), '.');
  return block;
}

// The built stub's padded image where this build made one, else zeros of its size.
static const std::string& DefaultStubPlace() {
  // Built once on first use, so later changes to the stub file are not seen.
  static const std::string place = [] {
    std::string stub = std::string(QP_BINARY_DIR) + "/stub/quillpack-sfx.exe";
    return FileExists(stub) ? ReadBytes(stub) : std::string(kStubSize, '\0');
  }();
  return place;
}

// An empty image selects the default stub place; block may be empty.
std::string BuildSfx(const std::string& block, const std::string& archive,
                     const std::string& image) {
  return (image.empty() ? DefaultStubPlace() : image) + block + archive;
}

// mt19937 seeded with seed, taking the low 8 bits of each draw, so a seed always gives the same
// bytes.
std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// Whole words are appended until size is reached, then the string is cut, so the last word may be
// partial; the modulus 12 matches the word count.
std::string TextLikeBytes(size_t size, uint32_t seed) {
  static const char* words[] = {"the ",     "archive ", "entry ",     "window ",
                                "folder ",  "of ",      "Quillpack ", "stored ",
                                "deflate ", "and ",     "\r\n",       "1234 "};
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) out += words[random() % 12];
  out.resize(size);
  return out;
}

// Truncates any existing file; a failure to open or write throws.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A missing file gives an empty string rather than an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Any successful stat counts, directories included.
bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// TMPDIR is used unless unset or empty; mkdtemp rewrites the XXXXXX in place, so pattern ends up
// naming the created directory.
TempDir::TempDir() {
  const char* root = getenv("TMPDIR");
  std::string pattern = std::string(root && *root ? root : "/tmp") + "/qp-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp");
  path = pattern;
}

TempDir::~TempDir() { RunCommand("rm -rf '" + path + "'"); }

// -1 when system itself fails; otherwise the exit code, or 128 plus the signal number, as PtyRun
// reports.
int RunCommand(const std::string& command) {
  int status = system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HaveProgram(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

// The program path must be set before StartUp reads the file; the destructor shuts down even when
// StartUp failed.
OpenSfx::OpenSfx(const std::string& path) {
  SetProgramPath(path);
  opened = StartUp();
}

OpenSfx::~OpenSfx() { ShutDown(); }

// Id and body length are written low byte first.
std::string ExtraRecord(uint16_t id, const std::string& body) {
  std::string record;
  record += static_cast<char>(id & 0xFF);
  record += static_cast<char>(id >> 8);
  record += static_cast<char>(body.size() & 0xFF);
  record += static_cast<char>(body.size() >> 8);
  return record + body;
}

// Body is the version byte, the raw name's CRC-32 low byte first, then the UTF-8 name.
std::string UnicodePathRecord(const std::string& rawName, const std::string& utf8Name,
                              uint8_t version) {
  std::string body(1, static_cast<char>(version));
  uint32_t crc = ZipCrc(rawName);
  for (int i = 0; i < 4; ++i) body += static_cast<char>(crc >> (8 * i));
  return ExtraRecord(kUnicodePathRecordId, body + utf8Name);
}

ScopedCodePages::ScopedCodePages(int32_t process, int32_t system) {
  StartTextCodePages(process, system);
}

// Both code pages return to kDefaultAnsiCodePage, whatever they were before.
ScopedCodePages::~ScopedCodePages() {
  StartTextCodePages(kDefaultAnsiCodePage, kDefaultAnsiCodePage);
}
