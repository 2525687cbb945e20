/*
 * Converts text between UTF-8 and the Windows code pages qpsfx supports, checks the --codepage
 * value, and prepares text for the terminal and for width measurement. SplitCharacters cuts UTF-8
 * into one byte run per character, judged by lead byte alone. ToCodePage, CharactersOutsideCp1252
 * and Cp1252ForWidths convert each run on its own, so a refusal can name the character and the
 * other characters still go through. Validity is read from Utf16FromUtf8 returning a negative
 * count.
 */
#include "tools/qpsfx/text_encoding.h"

#include <set>
#include <stdexcept>

#include "archive/entry_name_encoding.h"
#include "platform/code_page.h"
#include "platform/host_system.h"

namespace {

// The bytes of the UTF-8 sequence that starts with lead.
size_t SequenceLength(unsigned char lead) {
  // Any lead byte that fits none of the three shorter forms counts as four bytes, a stray
  // continuation byte included. ShownText checks the run afterwards, so the length is only a
  // guess.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// substr stops at the end of the text, so a truncated final sequence gives a shorter piece and
// nothing past the end is read.
std::vector<std::string> SplitCharacters(const std::string& utf8) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < utf8.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
    characters.push_back(utf8.substr(i, length));
    i += length;
  }
  return characters;
}

}  // namespace

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// A UTF-8 text of n bytes never yields more than n UTF-16 units (four bytes give a surrogate
// pair), so n + 1 units always suffice. Only the sign of the result is used.
bool IsValidUtf8(const std::string& text) {
  std::vector<uint16_t> wide(text.size() + 1);
  return Utf16FromUtf8(reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<int32_t>(text.size()), wide.data(),
                       static_cast<int32_t>(wide.size())) >= 0;
}

bool IsSupportedCodePage(int codePage) {
  return (codePage >= 1250 && codePage <= 1258) || codePage == 874 || codePage == 932 ||
         codePage == 936 || codePage == 949 || codePage == 950;
}

std::string SupportedCodePages() { return "1250-1258, 874, 932, 936, 949, 950"; }

// Both conditions must hold: the number is supported and stoi consumed every character. For
// example, "1252x" parses as 1252 with four of five characters used, so it is refused. A
// non-numeric or out-of-range text throws and falls through to the message.
std::string CodePageProblem(const std::string& text) {
  size_t used = 0;
  try {
    if (IsSupportedCodePage(std::stoi(text, &used)) && used == text.size()) return std::string();
  } catch (const std::exception&) {
  }
  return "code page " + text + " is not one of " + SupportedCodePages();
}

// Each character is converted to at most two UTF-16 units and then into code page 1252. It is
// missing when either step produces nothing. seen drops repeats, and missing keeps the order of
// first appearance.
std::vector<std::string> CharactersOutsideCp1252(const std::string& utf8) {
  std::vector<std::string> missing;
  std::set<std::string> seen;
  for (const std::string& character : SplitCharacters(utf8)) {
    uint16_t wide[2];
    char ansi[4];
    int32_t units = Utf16FromUtf8(reinterpret_cast<const uint8_t*>(character.data()),
                                  static_cast<int32_t>(character.size()), wide, 2);
    bool held =
        units > 0 && AnsiFromUtf16(kDefaultCodePage, wide, units, ansi, sizeof ansi, false) > 0;
    if (!held && seen.insert(character).second) missing.push_back(character);
  }
  return missing;
}

// On a failure partway through, out keeps the characters converted before the refused one.
bool ToCodePage(const std::string& utf8, int codePage, std::string& out, std::string& offending) {
  out.clear();
  offending.clear();
  if (!IsValidUtf8(utf8)) return false;
  if (!IsSupportedCodePage(codePage)) {
    offending = utf8;
    return false;
  }
  // Character by character, so that a refusal names the character.
  for (const std::string& character : SplitCharacters(utf8)) {
    std::string converted;
    if (!EncodeInCodePage(character, codePage, converted)) {
      offending = character;
      return false;
    }
    out += converted;
  }
  return true;
}

// ASCII text is returned as it is, without decoding.
std::string FromCodePage(const std::string& text, int codePage) {
  if (IsAscii(text)) return text;
  return DecodeFromCodePage(text, codePage);
}

// For {"a", "b", "c"}, i = 1 adds ", " and i = 2, the last item, adds " and ". One item gives "a";
// no items give "".
std::string JoinList(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// Example: "caf\xE9" has E9 as a three-byte lead with only one byte left, so the size check fails
// and the output is "caf\xE9" in escaped form. A bad run escapes only its first byte, and scanning
// resumes at the next byte.
std::string ShownText(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    std::string sequence = text.substr(i, length);
    if (sequence.size() == length && IsValidUtf8(sequence)) {
      shown += sequence;
      i += length;
      continue;
    }
    char escaped[8];
    snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i]));
    shown += escaped;
    ++i;
  }
  return shown;
}

// A character that 1252 lacks, and any byte run that is not valid UTF-8, becomes a single 0x01.
std::string Cp1252ForWidths(const std::string& utf8) {
  const char kWideGlyph = 0x01;
  std::string measured;
  for (const std::string& character : SplitCharacters(utf8)) {
    std::string converted, offending;
    measured += ToCodePage(character, kDefaultCodePage, converted, offending)
                    ? converted
                    : std::string(1, kWideGlyph);
  }
  return measured;
}
