#include "inflate/inflate.h"

#include "inflate/blocks.h"
#include "inflate/inflate_input.h"

InflateResult Inflate(EntryInput& input, EntryOutput& output) {
  StartDecoder(input, output);
  int32_t last = 0;
  InflateResult result;
  do {
    result = InflateBlock(last);
  } while (result == kInflateOk && !last);
  // Truncated data whose one bits happened to decode as the rest of a final block.
  if (result == kInflateOk && ConsumedPastEnd(decoder.bitCount)) result = kInputExhausted;
  if (result == kInflateOk && decoder.windowPos > 0) {
    FlushWindow(decoder.windowPos);
    decoder.windowPos = 0;
  }
  EndDecoder();
  return result;
}
