#include "tools/qpsfx/stub_check.h"

#include <stdint.h>

#include <fstream>
#include <vector>

#include "startup/config_block.h"

namespace {

const size_t kNewHeaderPointer = 0x3C;  // e_lfanew of the DOS header
const uint16_t kMachineI386 = 0x14C;
const size_t kFileHeaderSize = 20;
const size_t kSectionHeaderSize = 40;
const size_t kSectionRawSize = 16;     // SizeOfRawData within a section header
const size_t kSectionRawPointer = 20;  // PointerToRawData

uint32_t Read16(const std::vector<uint8_t>& bytes, size_t at) {
  return at + 2 <= bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

}  // namespace

bool StartsWithStub(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(kStubSize);
  if (!in.read(reinterpret_cast<char*>(head.data()), kStubSize)) return false;
  if (head[0] != 'M' || head[1] != 'Z') return false;
  size_t pe = Read32(head, kNewHeaderPointer);
  if (pe + 4 + kFileHeaderSize > head.size() || Read32(head, pe) != 0x00004550u) return false;
  size_t fileHeader = pe + 4;
  if (Read16(head, fileHeader) != kMachineI386) return false;
  size_t sections = Read16(head, fileHeader + 2);
  size_t table = fileHeader + kFileHeaderSize + Read16(head, fileHeader + 16);
  if (table + sections * kSectionHeaderSize > head.size()) return false;
  for (size_t i = 0; i < sections; ++i) {
    size_t section = table + i * kSectionHeaderSize;
    uint64_t end = static_cast<uint64_t>(Read32(head, section + kSectionRawPointer)) +
                   Read32(head, section + kSectionRawSize);
    if (end > static_cast<uint64_t>(kStubSize)) return false;
  }
  return true;
}
