// The stub's size on disk: the linked program is padded to it, the configuration
// block (when present) starts at it, and the host tool embeds exactly that many
// bytes. A stub that carries a distributor's resources is longer; the block then
// follows its image (startup/image_end.h), never before this offset. The build
// reads the value from this line (cmake/stub_size.cmake): keep it one
// hexadecimal number.
#pragma once

#include "platform/types.h"

const int32_t kStubSize = 0x7C00;
