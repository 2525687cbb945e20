// Text encodings at the edges of qpsfx: the terminal and the command line speak
// UTF-8, the stub reads its texts in a Windows code page and takes entry names
// marked as UTF-8 into the ANSI code page (1252 on this host).
#pragma once

#include <string>
#include <vector>

const int kDefaultCodePage = 1252;

bool IsAscii(const std::string& text);
bool IsValidUtf8(const std::string& text);
// The Windows code pages qpsfx writes texts in: 874, 932, 936, 949, 950, 1250-1258.
bool IsSupportedCodePage(int codePage);
// "1250-1258, 874, 932, 936, 949, 950", for messages.
std::string SupportedCodePages();
// Why the text of a --codepage option names no supported code page; empty when it does.
std::string CodePageProblem(const std::string& text);

// The characters of a UTF-8 text that code page 1252 lacks, each once, in order:
// the stub refuses a name holding one on Windows with that ANSI code page.
std::vector<std::string> CharactersOutsideCp1252(const std::string& utf8);

// utf8 in the Windows code page. False when utf8 is not valid UTF-8 (offending
// then is empty) or the code page lacks a character (offending names it).
bool ToCodePage(const std::string& utf8, int codePage, std::string& out, std::string& offending);
// Text of the code page as UTF-8 for the terminal; bytes without a character are
// shown as \xNN.
std::string FromCodePage(const std::string& text, int codePage);
// A name or text as qpsfx holds it (UTF-8, the code page of a Windows process
// that takes UTF-8) for the terminal and JSON: valid UTF-8 unchanged, every
// byte that is not part of a valid sequence as \xNN, so the output is UTF-8.
std::string ShownText(const std::string& text);
// The intro text of a block as the dialog's font measures it: characters of code
// page 1252 as their bytes there, any other as one wide glyph (0x01).
std::string Cp1252ForWidths(const std::string& utf8);

// "a, b and c".
std::string JoinList(const std::vector<std::string>& items);
