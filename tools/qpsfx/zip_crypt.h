// Traditional PKWARE encryption as the ZIP application note describes it, for
// writing encrypted entries, and the source of the random encryption headers.
#pragma once

#include <stdint.h>

#include <random>
#include <string>

#include "archive/zip_format.h"

// Bytes for the encryption headers: the system's random source, or, when a seed
// is given, a fixed sequence, so that tests can compare two runs.
class HeaderRandom {
 public:
  HeaderRandom() = default;
  explicit HeaderRandom(uint64_t seed) : seeded_(true), generator_(seed) {}
  // False when the system's random source fails.
  bool Fill(unsigned char* out, size_t count);

 private:
  bool seeded_ = false;
  std::mt19937_64 generator_;
};

// Encrypts one entry's data a piece at a time: the 12-byte encryption header
// first, then the payload in order.
class EntryEncryptor {
 public:
  explicit EntryEncryptor(const std::string& password);
  // The encryption header, whose last plain byte is checkByte.
  std::string Header(uint8_t checkByte, const unsigned char (&headerRandom)[11]);
  void Encrypt(char* data, size_t size);

 private:
  void Update(uint8_t plain);
  uint8_t Stream() const;
  uint32_t key0_ = 0x12345678u;
  uint32_t key1_ = 0x23456789u;
  uint32_t key2_ = 0x34567890u;
};

// Encrypts data in place and puts the 12-byte encryption header in front of
// it, whose last plain byte is checkByte (the high byte of the entry's CRC-32).
void EncryptEntryData(std::string& data, const std::string& password, uint8_t checkByte,
                      const unsigned char (&headerRandom)[11]);
