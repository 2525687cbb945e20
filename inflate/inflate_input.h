// The decoder's input feed, bit reader and output window: the entry's compressed
// bytes come from its EntryInput in chunks, decrypted as they are read, and
// enter the bit buffer one byte at a time, least significant bit first.
#pragma once

#include "inflate/entry_input.h"
#include "inflate/entry_output.h"
#include "platform/types.h"

const int32_t kInputBufferSize = 32768;
const int32_t kWindowSize = 32768;

struct HuffmanEntry;

// The decoder's state for one entry: the input and the output it works on, its
// input feed and bit reader, its output window, and the tables of the fixed codes.
struct Decoder {
  EntryInput* input;
  EntryOutput* output;
  uint8_t* inputBuffer;
  int32_t inputCount;
  uint16_t inputPos;
  uint32_t bitBuffer;
  uint16_t bitCount;
  uint8_t* window;
  uint16_t windowPos;
  // Bytes that NextCompressedByte delivered as -1 (past the end of the entry's
  // data) since the entry began. The bound on decoding broken input is built on it.
  int32_t inputOverrun;
  // Built at the entry's first fixed block; fixedTableList is their allocation list.
  HuffmanEntry* fixedLiteralTable;
  HuffmanEntry* fixedDistanceTable;
  HuffmanEntry* fixedTableList;
};
extern Decoder decoder;

// Starts the decoder for an entry that reads input and writes output: empty
// input and bit buffer, and a window of zeros, so that a distance reaching back
// before the entry's first byte (only broken data holds one) copies zeros, never
// what the heap held before.
void StartDecoder(EntryInput& input, EntryOutput& output);
// Releases the buffers and the fixed tables; the decoder holds nothing afterwards.
void EndDecoder();

extern const uint16_t bitMasks[17];

// The decoder's per-code steps. The stub is built for size, and the compiler
// would keep these as calls there; a call per bit request or per copy is most of
// the cost of decoding, so they are always inlined.
#define QP_DECODER_STEP inline __attribute__((always_inline))

// The next byte of inputBuffer, refilling it from the input first when it is used
// up; -1 when a refill delivers nothing.
int32_t GetInputByte();
// -1 once the input's bytesLeft is used up; otherwise GetInputByte(), counting
// bytesLeft down.
int32_t NextCompressedByte();

// Makes sure the buffer holds at least n (0..16) bits. Past the end of the data
// the bytes are -1, so every bit that enters from then on is 1.
QP_DECODER_STEP void NeedBits(uint32_t n, uint32_t& buffer, uint32_t& count) {
  while (count < n) {
    buffer |= static_cast<uint32_t>(NextCompressedByte()) << count;
    count += 8;
  }
}

// The decoding loop's view of inputBuffer: it takes bytes from here without
// touching inputPos and the input's bytesLeft, which SyncInput brings up to date. When the
// view is used up, RefillInput takes the next byte the ordinary way (refilling
// the buffer or yielding -1), so bytes are read and handed out exactly as
// NextCompressedByte would, one at a time and only when a code needs them.
struct InputCursor {
  const uint8_t* next;
  const uint8_t* end;
};

QP_DECODER_STEP InputCursor OpenInput() {
  InputCursor cursor = {decoder.inputBuffer + decoder.inputPos,
                        decoder.inputBuffer + decoder.inputCount};
  return cursor;
}
// Brings inputPos and bytesLeft up to next, the cursor's position.
void SyncInput(const uint8_t* next);
// SyncInput, then NextCompressedByte; the caller opens the input again.
int32_t RefillInput(const uint8_t* next);

QP_DECODER_STEP void PullByte(uint32_t& buffer, uint32_t& count, InputCursor& cursor) {
  int32_t byte;
  if (cursor.next < cursor.end) {
    byte = *cursor.next++;
  } else {
    // Passing the position by value keeps the cursor in registers.
    byte = RefillInput(cursor.next);
    cursor = OpenInput();
  }
  buffer |= static_cast<uint32_t>(byte) << count;
  count += 8;
}

// NeedBits through the cursor, for n up to 24, unrolled: no loop bookkeeping.
QP_DECODER_STEP void NeedBits(uint32_t n, uint32_t& buffer, uint32_t& count, InputCursor& cursor) {
  if (count < n) {
    PullByte(buffer, count, cursor);
    if (count < n) {
      PullByte(buffer, count, cursor);
      if (count < n) PullByte(buffer, count, cursor);
    }
  }
}

// Tops the buffer up to at least n bits (n up to 24) for the decoding loop. While
// four bytes or more of the chunk remain, one unaligned load takes as many whole
// bytes as fit below bit 32, leaving 24 to 31 bits: one test and one load in
// place of a test per byte. The bits that load leaves above the count belong to
// the next byte, which enters later at that very place, so ORing it in changes
// none of them. Near the chunk's end the bytes enter one at a time, as
// NeedBits takes them.
QP_DECODER_STEP void FillBits(uint32_t n, uint32_t& buffer, uint32_t& count, InputCursor& cursor) {
  const int32_t kWordBytes = 4;
  if (count >= n) return;
  if (cursor.end - cursor.next >= kWordBytes) {
    uint32_t word;
    __builtin_memcpy(&word, cursor.next, kWordBytes);
    buffer |= word << count;
    cursor.next += (31 - count) >> 3;
    count |= 24;
  } else {
    NeedBits(n, buffer, count, cursor);
  }
}

QP_DECODER_STEP void DumpBits(uint32_t n, uint32_t& buffer, uint32_t& count) {
  buffer >>= n;
  count -= n;
}

// True when the decoder has consumed bits that lie past the end of the entry's
// data: the last inputOverrun bytes that entered the buffer were all ones, and
// only count bits of the buffer are still unconsumed. A valid stream may load
// such bytes while looking ahead for a short last code, but never consumes them.
inline bool ConsumedPastEnd(uint32_t count) {
  return static_cast<uint32_t>(decoder.inputOverrun) * 8 > count;
}

// Writes window[0..count-1] to the output; the CRC runs over what was written.
void FlushWindow(int32_t count);
