// Entry names written by today's zippers: a name marked as UTF-8 (general
// purpose bit 11), or a raw name with a Unicode Path extra record (0x7075)
// holding its UTF-8 form, is turned into the process code page before any other
// rule sees it. A name not marked so is text of the system code page: where the
// process code page is that one it stays the 8-bit text it is, otherwise (a
// process in UTF-8) it is converted too.
#pragma once

#include "archive/code_pages.h"
#include "archive/zip_format.h"
#include "platform/types.h"

// The UTF-8 name of the extra field's Unicode Path record when the record is one
// this reader knows (version 1) and was written for this raw name (its CRC-32
// matches rawName's rawLength bytes). Sets *name and returns its length, or -1
// when there is no such record. A record running past the field is ignored.
int32_t FindUnicodePathName(const uint8_t* extra, int32_t extraLength, const uint8_t* rawName,
                            int32_t rawLength, const uint8_t** name);

// How an entry's name was read.
enum NameConversion {
  kNameRaw,        // the raw bytes are the name, in the process code page as they stand
  kNameConverted,  // the name was turned into the process code page
  // A UTF-8 form that is invalid, a raw name the system code page cannot read,
  // a character the process code page lacks, or a result longer than capacity.
  kNameUnconvertible,
};

// The conversion an entry's name gets: its flags decide whether rawName is UTF-8;
// otherwise a Unicode Path record in extra may give the UTF-8 form; otherwise
// rawName is text of the system code page. On kNameConverted, name holds the
// result (capacity bytes plus the terminator); on kNameRaw name is left alone, on
// kNameUnconvertible it holds nothing of use, and the raw name stands in both
// cases. A name ends at its first zero byte.
NameConversion ConvertEntryName(uint16_t flags, const uint8_t* rawName, int32_t rawLength,
                                const uint8_t* extra, int32_t extraLength, char* name,
                                int32_t capacity);
