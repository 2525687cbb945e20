/*
 * Feeds the decoder compressed bytes from the archive file in buffer-sized chunks, decrypting
 * encrypted entries, and writes the window out. GetInputByte refills the buffer,
 * NextCompressedByte bounds reads by the cursor's bytesLeft and counts overruns, and SyncInput
 * settles the decoding loop's cursor back into inputPos and bytesLeft.
 */
#include "inflate/inflate_input.h"

#include <string.h>

#include "archive/cursor.h"
#include "archive/output_file.h"
#include "inflate/huffman.h"
#include "integrity/crc32.h"
#include "integrity/crypt.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "startup/startup.h"

Decoder decoder;

const uint16_t bitMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                               0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                               0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

void StartDecoder() {
  memset(&decoder, 0, sizeof decoder);
  decoder.inputBuffer = static_cast<uint8_t*>(AllocateMemory(kInputBufferSize));
  decoder.window = static_cast<uint8_t*>(AllocateMemory(kWindowSize));
  memset(decoder.window, 0, kWindowSize);
}

void EndDecoder() {
  decoder.fixedTableList = FreeHuffmanTables(decoder.fixedTableList);
  decoder.fixedLiteralTable = nullptr;
  decoder.fixedDistanceTable = nullptr;
  ReleaseMemory(decoder.inputBuffer);
  ReleaseMemory(decoder.window);
  decoder.inputBuffer = nullptr;
  decoder.window = nullptr;
}

int32_t GetInputByte() {
  if (decoder.inputPos >= decoder.inputCount) {
    // Never past the entry's data: bytesLeft counts what has not been read yet.
    int32_t ask =
        archiveCursor.bytesLeft < kInputBufferSize ? archiveCursor.bytesLeft : kInputBufferSize;
    decoder.inputCount = ReadFromFile(program.archiveHandle, decoder.inputBuffer, ask);
    if (archiveCursor.localHeader.flags & kEncryptedFlag) {
      for (int32_t i = 0; i < decoder.inputCount; ++i) {
        // Each byte is decrypted, then its plaintext advances the keys, so the bytes must be
        // handled in order.
        uint8_t plain = decoder.inputBuffer[i] ^ DecryptByte();
        decoder.inputBuffer[i] = plain;
        UpdateKeys(plain);
      }
    }
    decoder.inputPos = 0;
  }
  // An empty or failed read zeroes bytesLeft, so later NextCompressedByte calls return -1 at once
  // without reading.
  if (decoder.inputCount <= 0) {
    archiveCursor.bytesLeft = 0;
    decoder.inputPos = 0;
    return -1;
  }
  return decoder.inputBuffer[decoder.inputPos++];
}

int32_t NextCompressedByte() {
  if (archiveCursor.bytesLeft <= 0) {
    // Each byte asked for past the data counts toward inputOverrun, which ConsumedPastEnd weighs
    // against the bits still unconsumed.
    ++decoder.inputOverrun;
    return -1;
  }
  int32_t byte = GetInputByte();
  --archiveCursor.bytesLeft;
  if (byte < 0) ++decoder.inputOverrun;
  return byte;
}

void SyncInput(const uint8_t* next) {
  // The cursor moved next ahead of inputPos without counting: with inputPos 10 and next at 25,
  // bytesLeft drops by 15.
  uint16_t position = static_cast<uint16_t>(next - decoder.inputBuffer);
  archiveCursor.bytesLeft -= position - decoder.inputPos;
  decoder.inputPos = position;
}

int32_t RefillInput(const uint8_t* next) {
  SyncInput(next);
  return NextCompressedByte();
}

void FlushWindow(int32_t count) { WriteOutput(decoder.window, count); }
