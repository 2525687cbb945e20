#include "integrity/crypt.h"

#include "integrity/crc32.h"

CryptKeys cryptKeys;

void InitKeys(CryptKeys& keys, const char* password) {
  keys.key0 = 0x12345678u;
  keys.key1 = 0x23456789u;
  keys.key2 = 0x34567890u;
  for (const char* p = password; *p; ++p) UpdateKeys(keys, static_cast<uint8_t>(*p));
}

void UpdateKeys(CryptKeys& keys, uint8_t plain) {
  keys.key0 = UpdateCrc(plain, keys.key0);
  keys.key1 = (keys.key1 + (keys.key0 & 0xFF)) * 0x08088405u + 1;
  keys.key2 = UpdateCrc(static_cast<uint8_t>(keys.key1 >> 24), keys.key2);
}

uint8_t DecryptByte(const CryptKeys& keys) {
  uint32_t t = (keys.key2 & 0xFFFF) | 2;
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

void DecryptBytes(CryptKeys& keys, const uint8_t* encrypted, uint8_t* plain, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint8_t byte = encrypted[i] ^ DecryptByte(keys);
    plain[i] = byte;
    UpdateKeys(keys, byte);
  }
}

// Not inlined: the walk calls it from two places, once per password tried, and
// the stub would otherwise carry it twice.
__attribute__((noinline)) bool CheckPassword(CryptKeys& keys, uint8_t* work, int32_t n,
                                             uint16_t flags, uint32_t crc, uint32_t modTime,
                                             const char* password) {
  if (!password || !*password) return false;
  InitKeys(keys, password);
  DecryptBytes(keys, work + n, work, n);
  uint8_t check = work[n - 1];
  if (flags & kDeferredSizesFlag) return check == static_cast<uint8_t>((modTime & 0xFFFF) >> 8);
  return check == static_cast<uint8_t>(crc >> 24);
}
