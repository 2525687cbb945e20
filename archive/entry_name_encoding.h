// Entry names written by today's zippers: a name marked as UTF-8 (general
// purpose bit 11), or a raw name with a Unicode Path extra record (0x7075)
// holding its UTF-8 form, is turned into the ANSI code page before any other
// rule sees it. Every other name stays the 8-bit text it is.
#pragma once

#include "platform/types.h"

const uint16_t kUtf8NameFlag = 0x0800;
const uint16_t kUnicodePathRecordId = 0x7075;

// Decodes UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF) into UTF-16. Returns the units written, or -1 when the text is not
// valid UTF-8 or needs more than capacity units.
int32_t Utf16FromUtf8(const uint8_t* utf8, int32_t length, uint16_t* wide, int32_t capacity);

// The UTF-8 name of the extra field's Unicode Path record when the record is one
// this reader knows (version 1) and was written for this raw name (its CRC-32
// matches rawName's rawLength bytes). Sets *name and returns its length, or -1
// when there is no such record. A record running past the field is ignored.
int32_t FindUnicodePathName(const uint8_t* extra, int32_t extraLength, const uint8_t* rawName,
                            int32_t rawLength, const uint8_t** name);

// How an entry's name was read.
enum NameConversion {
  kNameRaw,            // no UTF-8 form: the raw bytes are the name
  kNameConverted,      // the UTF-8 form was turned into the ANSI code page
  kNameUnconvertible,  // a UTF-8 form that is invalid or that the code page cannot hold
};

// Writes the ANSI form of a UTF-8 name into ansi (capacity bytes plus the
// terminator) and returns kNameConverted, or kNameUnconvertible and leaves ansi
// alone. The name ends at its first zero byte, as raw names do.
NameConversion AnsiFromUtf8Name(const uint8_t* utf8, int32_t length, char* ansi, int32_t capacity);

// The conversion an entry's name gets: its flags decide whether rawName is UTF-8;
// otherwise a Unicode Path record in extra may give the UTF-8 form. On kNameRaw
// and kNameUnconvertible ansi is left alone and the raw name stands.
NameConversion ConvertEntryName(uint16_t flags, const uint8_t* rawName, int32_t rawLength,
                                const uint8_t* extra, int32_t extraLength, char* ansi,
                                int32_t capacity);
