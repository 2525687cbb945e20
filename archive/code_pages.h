// The code pages texts and names are read and written in, and the character
// steps that every rule on 8-bit text takes: in a double-byte code page the
// second byte of a character may be 0x5C ('\') or 0x7C ('|'), and must never be
// taken for one.
#pragma once

#include "platform/types.h"

const int32_t kUtf8CodePage = 65001;
const int32_t kDefaultAnsiCodePage = 1252;

struct TextCodePages {
  // The code page of the names and texts the system's 8-bit functions take.
  int32_t process;
  // The code page of names and block texts not marked as UTF-8.
  int32_t system;
};
extern TextCodePages textCodePages;

// Starts the record for the given code pages (a test's, or qpsfx's).
void StartTextCodePages(int32_t process, int32_t system);
// Starts the record from what the system says; the system code page is asked
// for only where the process code page is UTF-8, and is the process's otherwise.
void StartSystemCodePages();

bool IsLeadByte(uint8_t byte);
// The index behind the character that starts at text[at]: a lead byte takes the
// byte after it along, unless that is the terminator.
int32_t NextCharacterAt(const char* text, int32_t at);
// The index where the last character of text's first length bytes starts; -1
// for the empty text.
int32_t LastCharacterAt(const char* text, int32_t length);

// Decodes UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF) into UTF-16. Returns the units written, or -1 when the text is not
// valid UTF-8 or needs more than capacity units.
int32_t Utf16FromUtf8(const uint8_t* utf8, int32_t length, uint16_t* wide, int32_t capacity);
// Text of codePage (UTF-8 included) as UTF-16; -1 as Utf16FromUtf8 and the
// platform's Utf16FromAnsi say.
int32_t Utf16FromText(int32_t codePage, const char* text, int32_t length, uint16_t* wide,
                      int32_t capacity);

// Converts length bytes of text from one code page into another, into out
// (capacity bytes, not terminated). With replace, a character the target lacks
// becomes '?'; without, it makes the result -1. Returns the bytes written; a
// source not valid in its code page, or a result longer than capacity, is -1.
// out may be text itself: the source is read whole before out is written.
int32_t ConvertText(int32_t from, const char* text, int32_t length, int32_t to, char* out,
                    int32_t capacity, bool replace);
