#include "archive/paths.h"

#include <string.h>

#include "archive/code_pages.h"
#include "platform/files.h"

uint16_t TextLength(const char* text) {
  uint16_t length = 0;
  while (text[length]) ++length;
  return length;
}

bool TextsEqual(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (!*a) return true;
  }
  return false;
}

void TextFromBuffer(char* out, const void* buffer, uint16_t n) {
  const char* bytes = static_cast<const char*>(buffer);
  uint16_t i = 0;
  for (; i < n && bytes[i]; ++i) out[i] = bytes[i];
  out[i] = 0;
}

char LastSingleByteCharacter(const char* text, uint16_t length) {
  int32_t last = LastCharacterAt(text, length);
  // A lead byte cut off from its second byte is no separator either.
  return last >= 0 && last == length - 1 ? text[last] : 0;
}

char* AppendBackslash(char* text) {
  uint16_t length = TextLength(text);
  if (LastSingleByteCharacter(text, length) != '\\') {
    text[length] = '\\';
    text[length + 1] = 0;
  }
  return text;
}

char* StripBackslash(char* text) {
  uint16_t length = TextLength(text);
  if (LastSingleByteCharacter(text, length) == '\\') text[length - 1] = 0;
  return text;
}

char* SlashesToBackslashes(char* text) {
  for (int32_t at = 0; text[at]; at = NextCharacterAt(text, at)) {
    if (text[at] == '/') text[at] = '\\';
  }
  return text;
}

// Ends the component that starts at start and runs to end: returns its new end.
static char* TrimComponent(char* start, char* end) {
  bool onlyDots = true;
  for (char* p = start; p < end; ++p) {
    if (*p != '.') onlyDots = false;
  }
  if (onlyDots) return end;
  while (end > start && (end[-1] == '.' || end[-1] == ' ')) --end;
  return end;
}

char* DropTrailingDotsAndBlanks(char* path) {
  char* out = path;
  char* component = path;
  for (int32_t at = 0;;) {
    char c = path[at];
    if (c != '\\' && c != 0) {
      // The bytes of one character move together: a second byte is never a separator.
      for (int32_t next = NextCharacterAt(path, at); at < next; ++at) *out++ = path[at];
      continue;
    }
    out = TrimComponent(component, out);
    *out++ = c;
    if (!c) return path;
    ++at;
    component = out;
  }
}

bool PathExists(char* text) {
  uint16_t length = TextLength(text);
  if (LastSingleByteCharacter(text, length) == '\\') {
    // A folder: list it, on a separate text, so the caller's text stays as it is.
    char pattern[kPathCapacity + 4];
    if (length > kPathCapacity - 1) return false;
    memcpy(pattern, text, length);
    memcpy(pattern + length, "*.*", 4);
    return FindFirstMatch(SlashesToBackslashes(pattern));
  }
  return NameExists(SlashesToBackslashes(text));
}

void FolderOfPath(char* out, const char* path) {
  uint16_t length = TextLength(path);
  int32_t keep = 0;
  // The stub's own C runtime has no strchr.
  if (length == 3 && (path[0] == ':' || path[1] == ':' || path[2] == ':')) {
    keep = 3;  // C:\ is its own folder
  } else {
    int32_t last = -1;
    for (int32_t i = 0; i < length; i = NextCharacterAt(path, i)) {
      if (path[i] == '/' || path[i] == ':' || path[i] == '\\') last = i;
    }
    if (last < 0) {
      keep = 0;
    } else if (path[last] == ':') {
      keep = last + 1;  // C:name gives C:
    } else if (last == 2 && path[1] == ':') {
      keep = 3;  // C:\name gives C:\ .
    } else {
      keep = last;
    }
  }
  memcpy(out, path, static_cast<size_t>(keep));
  out[keep] = 0;
}

bool CreateFolderChain(const char* path) {
  char folder[kPathCapacity];
  const uint16_t givenLength = TextLength(path);
  if (givenLength >= kPathCapacity) return false;
  memcpy(folder, path, givenLength + 1u);
  uint16_t length = givenLength;
  if (LastSingleByteCharacter(folder, length) == '\\') folder[--length] = 0;
  if (length < 3) {
    // Never made here; whether it exists is for the search to say.
    memcpy(folder, path, givenLength + 1u);
    return PathExists(folder);
  }
  if (PathExists(folder)) return true;
  char parent[kPathCapacity];
  FolderOfPath(parent, folder);
  // A folder part that is no shorter than the folder itself (C:x, or a name that
  // ends in ':') makes no progress: the chain stops there instead of recursing.
  if (TextLength(parent) < length) CreateFolderChain(parent);
  // A refusal may come from a folder that appeared meanwhile.
  return CreateOneFolder(folder) || PathExists(folder);
}
