/*
 * Checks a file's head the way the stub finds its own image end: the first kImageHeadersSize bytes
 * must hold the MZ mark, a PE signature at the pointer within them and the i386 machine, and the
 * file must be at least as long as ImageEndOfHeaders says.
 */
#include "tools/qpsfx/stub_check.h"

#include <stdint.h>

#include <fstream>
#include <vector>

#include "startup/image_end.h"

namespace {

const uint16_t kMachineI386 = 0x14C;
const size_t kFileHeaderSize = 20;

uint32_t Read16(const std::vector<uint8_t>& bytes, size_t at) {
  // Bytes past the head read as 0, so a pointer near its end yields a failing signature rather
  // than a read outside.
  return at + 2 <= bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

}  // namespace

bool StartsWithStub(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  std::vector<uint8_t> head(kImageHeadersSize);
  in.seekg(0);
  // A file shorter than the headers fails here.
  if (!in.read(reinterpret_cast<char*>(head.data()), kImageHeadersSize)) return false;
  if (head[0] != 'M' || head[1] != 'Z') return false;
  size_t pe = Read32(head, kPeHeaderPointer);
  // The signature and the whole 20-byte file header after it must lie within the head.
  if (pe + 4 + kFileHeaderSize > head.size() || Read32(head, pe) != kPeSignature) return false;
  if (Read16(head, pe + 4) != kMachineI386) return false;
  return fileSize >= static_cast<uint64_t>(ImageEndOfHeaders(head.data(), kImageHeadersSize));
}
