// qpsfx speaks in one voice: "qpsfx: error: ...", "qpsfx: warning: ..." on
// stderr, everything else as plain output.
#pragma once

#include <string>

// text as it may reach a terminal: every control character (C0, DEL, and C1 in
// its UTF-8 form) as "\x" and two hex digits, so that a name can neither move
// the cursor, clear the screen nor set the window's title. Everything else,
// whatever its encoding, stays as it is. Every human-readable output that shows
// a name or a text of an archive passes it through here; --json has its own
// escaping.
std::string Visible(const std::string& text);

// Both pass text through Visible.
void PrintError(const std::string& text);
void PrintWarning(const std::string& text);
// The text of errno's current value, for "... (reason)" after a message.
std::string SystemReason();
