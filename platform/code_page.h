// What the system knows about code pages: which ones the process and the system
// locale use, where a double-byte character starts, and the conversions between
// UTF-16 and a Windows code page. Reading UTF-8 is the core's (archive/code_pages.h).
#pragma once

#include "platform/types.h"

// The code page of the 8-bit file and window functions: the process's ANSI code
// page, 65001 where Windows honours the manifest's request for UTF-8.
int32_t ProcessCodePage();
// The system locale's own ANSI code page, which names and texts not marked as
// UTF-8 were written in; only asked for where the process code page is UTF-8.
int32_t SystemCodePage();

// Whether byte starts a two-byte character of codePage (932, 936, 949, 950);
// false for every byte of a single-byte code page.
bool IsLeadByteOf(int32_t codePage, uint8_t byte);

// Converts length UTF-16 units into codePage, an ANSI code page or UTF-8 (ansi,
// capacity bytes, not terminated), without best-fit mapping: a character the
// code page lacks is not replaced by a look-alike (a full-width solidus must
// never become '\'). Returns the bytes written, or -1 when the result does not
// fit or, unless replace is set, when the code page lacks a character; with
// replace such a character becomes '?'.
int32_t AnsiFromUtf16(int32_t codePage, const uint16_t* wide, int32_t length, char* ansi,
                      int32_t capacity, bool replace);
// Converts length bytes of codePage text into UTF-16. Returns the units written,
// or -1 when a byte sequence has no character in the code page or the result
// does not fit.
int32_t Utf16FromAnsi(int32_t codePage, const char* ansi, int32_t length, uint16_t* wide,
                      int32_t capacity);
