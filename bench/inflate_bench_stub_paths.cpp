// The decoder as the stub builds it: these very sources with QP_STUB, for size
// (see bench/CMakeLists.txt). Linked into inflate-bench-stub ahead of the core
// library, they stand in for the host's decoder, so the "ours" column of that
// program measures the stub's paths beside zlib and libdeflate.
#define QP_STUB 1
#include "inflate/blocks.cpp"
#include "inflate/entry_input.cpp"
#include "inflate/huffman.cpp"
#include "inflate/inflate.cpp"
#include "inflate/inflate_input.cpp"
#include "integrity/crc32.cpp"
#undef QP_STUB
