// Whether a file begins with the stub: a 32-bit Windows executable followed by
// whatever was appended at the end of its image.
#pragma once

#include <string>

// True when the file starts with a PE32 image for i386 and is at least as long
// as that image (its end as the stub finds it, startup/image_end.h).
bool StartsWithStub(const std::string& path);
