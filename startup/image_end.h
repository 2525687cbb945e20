// Where the stub's image ends in its file, and so where the configuration block
// and the archive begin: behind the raw data of the image's last section, and
// never before kStubSize. The stock stub ends before kStubSize and is padded to
// it; a stub that carries a distributor's resources is longer, and whatever is
// appended follows its last section (so that a signature over the file covers
// the archive too).
#pragma once

#include "platform/types.h"

// How many bytes of the file's start are read for its headers: the DOS header,
// the PE headers and the section table of the stub all lie within them.
const int32_t kImageHeadersSize = 0x400;

// Where the headers of a PE image locate its section table: the DOS header's
// pointer to the PE signature; from the signature, the section count, the
// optional header's size and start; within a section header, its raw data.
const int32_t kPeHeaderPointer = 0x3C;
const uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
const int32_t kSectionCountField = 6;
const int32_t kOptionalSizeField = 20;
const int32_t kOptionalHeaderStart = 24;
const int32_t kSectionHeaderSize = 40;
const int32_t kRawSizeField = 16;
const int32_t kRawPointerField = 20;

// The end of the image whose first length bytes are headers, by the rule above.
// Headers that are no PE image, or are cut short, give kStubSize; a section
// whose end does not fit a file offset is not counted.
int32_t ImageEndOfHeaders(const uint8_t* headers, int32_t length);

// The same for the program's own file (archiveCursor.file), read from its
// start; the file position is left behind the headers.
int32_t FindImageEnd();
