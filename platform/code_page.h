// The one step of name conversion that belongs to the system: UTF-16 text into
// the ANSI code page that the stub's file functions take names in.
#pragma once

#include "platform/types.h"

// Converts length UTF-16 units into ansi (capacity bytes, not terminated) without
// best-fit mapping: a character the code page lacks is not replaced by a look-alike
// (a full-width solidus must never become '\'). Returns the bytes written, or -1
// when the code page lacks a character or the result does not fit.
int32_t AnsiFromUtf16(const uint16_t* wide, int32_t length, char* ansi, int32_t capacity);
