// The ZIP vocabulary that the stub, qpsfx, the fuzzers and the tests share: the
// records' signatures and fixed sizes, the general purpose flag bits, the
// compression methods and the ids of extra field records, as the ZIP
// application note defines them. Constants only, so the stub pays nothing for
// what it does not use; in particular its image never holds the local-header
// signature (see LocalHeaderSignature in cursor.cpp).
#pragma once

#include "platform/types.h"

// Signatures: the little-endian word that starts each record ("PK" and two bytes).
const uint32_t kLocalHeaderSignature = 0x04034B50u;
const uint32_t kCentralHeaderSignature = 0x02014B50u;
const uint32_t kEndRecordSignature = 0x06054B50u;
const uint32_t kZip64EndRecordSignature = 0x06064B50u;
const uint32_t kZip64LocatorSignature = 0x07064B50u;
const uint32_t kDataDescriptorSignature = 0x08074B50u;
const int32_t kSignatureSize = 4;

// The fixed part of each record, in bytes; names, extra fields and comments follow.
const int32_t kLocalHeaderSize = 30;
const int32_t kCentralHeaderSize = 46;
const int32_t kEndRecordSize = 22;
const int32_t kZip64LocatorSize = 20;
// A data descriptor with its signature (CRC-32 and both sizes behind it); a
// descriptor without the signature is kSignatureSize bytes shorter.
const int32_t kDataDescriptorSize = 16;
// The traditional encryption header in front of an encrypted entry's data.
const int32_t kEncryptionHeaderSize = 12;

// General purpose flag bits.
const uint16_t kEncryptedFlag = 0x0001;  // bit 0: traditional (or strong) encryption
// Bit 3: CRC-32 and sizes follow the data in a data descriptor; the local header
// may leave them zero.
const uint16_t kDeferredSizesFlag = 0x0008;
const uint16_t kStrongEncryptionFlag = 0x0040;  // bit 6
const uint16_t kUtf8NameFlag = 0x0800;          // bit 11: the name (and comment) are UTF-8

// Compression methods: the only two the stub extracts.
const uint16_t kStored = 0;
const uint16_t kDeflated = 8;

// Extra field record ids.
const uint16_t kZip64ExtraId = 0x0001;
// The Unicode Path record: the UTF-8 form of a raw name.
const uint16_t kUnicodePathRecordId = 0x7075;
