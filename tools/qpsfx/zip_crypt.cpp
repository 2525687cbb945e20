/*
 * Implements traditional PKWARE encryption. Three keys are mixed with each plain byte, and every
 * keystream byte is derived from the third key alone. EncryptEntryData encrypts eleven random
 * bytes plus a check byte as the header, then continues with the same key state over the data, so
 * the header must be encrypted first. HeaderRandom supplies those eleven bytes.
 */
#include "tools/qpsfx/zip_crypt.h"

#include "platform/host_system.h"

namespace {

struct CrcTable {
  uint32_t entries[256];
  CrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
  }
};

uint32_t CrcByte(uint32_t crc, uint8_t b) {
  // Function-local static: the table is built once, on first use.
  static const CrcTable table;
  return table.entries[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

bool HeaderRandom::Fill(unsigned char* out, size_t count) {
  if (seeded_) {
    // Takes the top byte of each 64-bit output.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(generator_() >> 56);
    return true;
  }
  return FillWithSystemRandom(out, count);
}

EntryEncryptor::EntryEncryptor(const std::string& password) {
  for (unsigned char c : password) Update(c);
}

void EntryEncryptor::Update(uint8_t plain) {
  key0_ = CrcByte(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFF)) * 0x08088405u + 1;
  key2_ = CrcByte(key2_, static_cast<uint8_t>(key1_ >> 24));
}

uint8_t EntryEncryptor::Stream() const {
  uint32_t t = (key2_ & 0xFFFF) | 2;
  return static_cast<uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
}

void EntryEncryptor::Encrypt(char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t plain = static_cast<uint8_t>(data[i]);
    // The keystream byte is taken before Update, and Update is fed the plain byte, not the cipher
    // byte.
    data[i] = static_cast<char>(plain ^ Stream());
    Update(plain);
  }
}

std::string EntryEncryptor::Header(uint8_t checkByte, const unsigned char (&headerRandom)[11]) {
  std::string header(reinterpret_cast<const char*>(headerRandom), sizeof headerRandom);
  header += static_cast<char>(checkByte);
  Encrypt(&header[0], header.size());
  return header;
}

void EncryptEntryData(std::string& data, const std::string& password, uint8_t checkByte,
                      const unsigned char (&headerRandom)[11]) {
  EntryEncryptor encryptor(password);
  std::string header = encryptor.Header(checkByte, headerRandom);
  encryptor.Encrypt(&data[0], data.size());
  // The header was encrypted first, so the data's key state is correct even though the header is
  // inserted only now.
  data.insert(0, header);
}
