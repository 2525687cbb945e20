// The seam's 8-bit text as UTF-16 for the wide calls of Windows, and back.
// qpsfx.exe's code page is UTF-8 (its manifest says so, and its code page side
// writes names in it); a text that is no valid UTF-8 is read as code page 1252,
// the one the core's tests take for the ANSI code page.
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// errno's value for the last Windows error, for the console's reasons.
int ErrnoFromLastError();
