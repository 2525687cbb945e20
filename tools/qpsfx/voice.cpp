/*
 * Writes qpsfx's errors and warnings to stderr behind a fixed prefix. Visible first escapes
 * control characters, so names taken from an archive cannot act on the terminal.
 */
#include "tools/qpsfx/voice.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

std::string Visible(const std::string& text) {
  const unsigned char kDelete = 0x7F;
  const unsigned char kC1Lead = 0xC2;  // U+0080..U+009F are C2 80..C2 9F in UTF-8
  const unsigned char kC1First = 0x80, kC1Last = 0x9F;
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // At the last byte, next is 0, so a trailing C2 is kept as it is.
    bool c1 = c == kC1Lead && next >= kC1First && next <= kC1Last;
    if (c >= 0x20 && c != kDelete && !c1) {
      shown += static_cast<char>(c);
      continue;
    }
    // Sized for the two-byte C1 escape plus its terminator.
    char escaped[sizeof "\\xFF\\xFF"];
    if (c1) {
      snprintf(escaped, sizeof escaped, "\\x%02x\\x%02x", c, next);
      // Skips the second byte of the C1 pair, which is already escaped.
      ++i;
    } else {
      snprintf(escaped, sizeof escaped, "\\x%02x", c);
    }
    shown += escaped;
  }
  return shown;
}

void PrintError(const std::string& text) {
  fprintf(stderr, "qpsfx: error: %s\n", Visible(text).c_str());
}

void PrintWarning(const std::string& text) {
  fprintf(stderr, "qpsfx: warning: %s\n", Visible(text).c_str());
}

// Reads errno at the moment of the call, so call it before anything else can change errno.
std::string SystemReason() { return strerror(errno); }
