// Traditional PKWARE encryption: the three keys, the keystream and the password
// check against an entry's 12-byte encryption header.
#pragma once

#include "archive/zip_format.h"
#include "platform/types.h"

struct CryptKeys {
  uint32_t key0;
  uint32_t key1;
  uint32_t key2;
};
// The keys of the entry being extracted: the password stage leaves them standing
// behind the entry's encryption header, where its data begins.
extern CryptKeys cryptKeys;

void InitKeys(CryptKeys& keys, const char* password);
void UpdateKeys(CryptKeys& keys, uint8_t plain);
uint8_t DecryptByte(const CryptKeys& keys);
// Decrypts n bytes of encrypted into plain, which may be the same buffer; the
// keys advance over them.
void DecryptBytes(CryptKeys& keys, const uint8_t* encrypted, uint8_t* plain, int32_t n);
// work holds 2n bytes: the encrypted header in n..2n-1, which stays untouched, so
// several passwords can be tried on one reading; 0..n-1 receive the decrypted header.
// modTime carries the DOS time in its low 16 bits. An empty password never fits
// and leaves keys alone; otherwise keys stand behind the header afterwards.
bool CheckPassword(CryptKeys& keys, uint8_t* work, int32_t n, uint16_t flags, uint32_t crc,
                   uint32_t modTime, const char* password);
