#include "startup/command_line.h"

#include "startup/startup.h"

Invocation invocation;

const char kUsageText[] =
    "Switches:\r\n"
    "/S\tno dialog, no message: extract every entry into the default folder\r\n"
    "/D=PATH\tthe target folder; the last switch, spaces allowed, no quotes\r\n"
    "/?\tshow this list of switches and exit codes\r\n"
    "Exit codes:\r\n"
    "0\tevery entry extracted (setup mode: the setup program's code)\r\n"
    "1\tcancelled by the user\r\n"
    "2\tfailed: the archive, an entry, the folder, the setup program or a switch";

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The letter in lower case; other characters as they are.
static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Where the program's name ends: behind its closing quote, or at the first blank.
static const char* SkipProgramName(const char* line) {
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    return *line ? line + 1 : line;
  }
  while (*line && !IsBlank(*line)) ++line;
  return line;
}

// When [at, end) starts with "/" or "-" and the letters (in either case), the
// position behind them; otherwise null.
static const char* MatchSwitch(const char* at, const char* end, const char* letters) {
  if (*at != '/' && *at != '-') return nullptr;
  for (++at; *letters; ++letters, ++at) {
    if (at == end || Lower(*at) != *letters) return nullptr;
  }
  return at;
}

void ReadCommandLine(const char* commandLine) {
  invocation = Invocation();
  const char* at = SkipProgramName(commandLine);
  for (;;) {
    while (IsBlank(*at)) ++at;
    if (!*at) return;
    const char* end = at;
    while (*end && !IsBlank(*end)) ++end;
    if (const char* folder = MatchSwitch(at, end, "d=")) {
      // The folder takes the rest of the line: nothing behind it is a switch.
      uint32_t length = 0;
      for (uint32_t i = 0; folder[i]; ++i) {
        if (!IsBlank(folder[i])) length = i + 1;
      }
      invocation.folder = folder;
      invocation.folderLength = length;
      // No folder, or one longer than the default folder's buffer holds.
      if (length == 0 || length >= kTextBufferSize) invocation.misunderstood = true;
      return;
    }
    if (MatchSwitch(at, end, "s") == end) {
      invocation.unattended = true;
    } else if (MatchSwitch(at, end, "?") == end) {
      invocation.usageWanted = true;
    } else {
      invocation.misunderstood = true;
    }
    at = end;
  }
}
