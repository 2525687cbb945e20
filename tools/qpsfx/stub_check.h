// Whether a file begins with the stub: a 32-bit Windows executable whose
// sections all lie within the stub's fixed size.
#pragma once

#include <string>

// True when the file starts with a PE32 image for i386 that ends within the
// stub's kStubSize bytes and the file is at least that long.
bool StartsWithStub(const std::string& path);
