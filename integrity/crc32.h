// CRC-32 of the ZIP format (reflected, polynomial 0xEDB88320), table-driven.
#pragma once

#include "platform/types.h"

// kCrcTableEntries entries at the start of a heap block of kCrcTableBlockSize
// bytes; BuildCrcTable fills them. The block keeps the size it has always had,
// one word more than the table: that word is never written or read.
extern uint32_t* crcTable;
const uint32_t kCrcTableEntries = 256;
const int32_t kCrcTableSpareBytes = 4;
const int32_t kCrcTableBlockSize =
    static_cast<int32_t>(kCrcTableEntries * sizeof(uint32_t)) + kCrcTableSpareBytes;

void BuildCrcTable();
// Allocates and builds crcTable (and the tables that speed up UpdateCrcBuffer)
// unless they stand already; EndCrcTable releases them again.
void StartCrcTable();
void EndCrcTable();
uint32_t UpdateCrc(uint8_t b, uint32_t crc);
// Runs UpdateCrc over the first count bytes of buffer; count <= 0 changes nothing.
void UpdateCrcBuffer(const uint8_t* buffer, int32_t count, uint32_t& crc);
