// CRC-32 of the ZIP format (reflected, polynomial 0xEDB88320), table-driven.
#pragma once

#include "platform/types.h"

// 256 entries in a heap block of kCrcTableBlockSize bytes; BuildCrcTable fills it.
extern uint32_t* crcTable;
const int32_t kCrcTableBlockSize = 1028;

void BuildCrcTable();
// Allocates and builds crcTable (and the tables that speed up UpdateCrcBuffer)
// unless they stand already; EndCrcTable releases them again.
void StartCrcTable();
void EndCrcTable();
uint32_t UpdateCrc(uint8_t b, uint32_t crc);
// Runs UpdateCrc over the first count bytes of buffer; count <= 0 changes nothing.
void UpdateCrcBuffer(const uint8_t* buffer, int32_t count, uint32_t& crc);
