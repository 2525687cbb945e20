// The block decoders of deflate: the block header, stored blocks, blocks with the
// fixed codes and with dynamic codes, and the one loop that decodes their codes.
#pragma once

#include "inflate/huffman.h"
#include "inflate/inflate.h"
#include "platform/types.h"

extern const uint8_t codeLengthOrder[19];

// The index widths, in bits, wished for the first-level tables of each code: a
// code no longer than its table's width resolves in one lookup, a longer one
// goes on through a sub-table. The fixed codes' tables are built once an entry
// and used with these very widths.
const uint32_t kFixedLiteralWidth = 7;
const uint32_t kFixedDistanceWidth = 5;
// A block's code-length code, of codes up to 7 bits: always one lookup.
const uint32_t kCodeLengthWidth = 7;
const uint32_t kDynamicLiteralWidth = 9;
const uint32_t kDynamicDistanceWidth = 6;

InflateResult InflateBlock(int32_t& last);
InflateResult InflateStored();
InflateResult InflateFixed();
InflateResult InflateDynamic();
InflateResult InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                           uint32_t literalWidth, uint32_t distanceWidth);
