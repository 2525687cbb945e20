#include "startup/private_folder.h"

#include <string.h>

#include "archive/paths.h"
#include "archive/walk.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "startup/config_block.h"
#include "startup/startup.h"

// GetTempPathA's buffer size for the temporary folder.
const uint32_t kTempFolderSize = 260;
// Names tried before giving up: each is new, or taken by someone else.
const int32_t kFolderTries = 100;
const char kFolderPrefix[] = "qp";
const int32_t kNameDigits = 8;

static bool privateFolderMade = false;
// The block asked for a private folder and none could be made.
static bool privateFolderMissing = false;

bool IsPrivateFolderMark(const char* text) {
  return text[0] == '#' && text[1] == '#' && text[2] == 0;
}

// Appends "qp" and eight hex digits of number to the folder path at end.
static void PutFolderName(char* end, uint32_t number) {
  static const char kHexDigits[] = "0123456789abcdef";
  memcpy(end, kFolderPrefix, sizeof kFolderPrefix - 1);
  end += sizeof kFolderPrefix - 1;
  for (int32_t i = kNameDigits - 1; i >= 0; --i, number >>= 4) end[i] = kHexDigits[number & 0xF];
  end[kNameDigits] = 0;
}

// Makes a new folder inside the temporary folder (in defaultFolder, ending in a
// backslash) and puts its path there. CreateOneFolder fails for a name that
// exists, so the folder is one this run made, never one that someone else put
// there first; nothing is removed to make room.
static bool MakePrivateFolder() {
  char* folder = program.defaultFolder;
  uint32_t length = TextLength(folder);
  const uint32_t kNameLength = sizeof kFolderPrefix - 1 + kNameDigits;
  // The name and a trailing backslash must fit the buffer.
  if (length == 0 || length + kNameLength + 1 >= kTextBufferSize) return false;
  uint32_t number = RandomNumber();
  for (int32_t tried = 0; tried < kFolderTries; ++tried) {
    // Multiplied by an odd number and offset: every try a different name.
    number = number * 1664525u + 1013904223u;
    PutFolderName(folder + length, number);
    if (CreateOneFolder(folder)) return true;
  }
  folder[length] = 0;
  return false;
}

bool PrepareDefaultFolder() {
  privateFolderMissing = false;
  if (!sfxConfig.hasDefaultFolder || !IsPrivateFolderMark(program.defaultFolder)) return true;
  program.defaultFolder[0] = 0;
  GetTempFolder(program.defaultFolder, kTempFolderSize);
  if (!MakePrivateFolder()) {
    // Never the shared temporary folder itself: the folder field stays empty
    // for the user to choose.
    ShowPathMessage("Error in directory ", program.defaultFolder, kIconWarning);
    program.defaultFolder[0] = 0;
    privateFolderMissing = true;
    return false;
  }
  AppendBackslash(program.defaultFolder);
  privateFolderMade = true;
  return true;
}

bool PrivateFolderMissing() { return privateFolderMissing; }

// The two folder texts name the same folder, letters compared without regard to case.
static bool SameFolderText(const char* a, const char* b) {
  for (; *a || *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a | 0x20) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b | 0x20) : *b;
    if (x != y) return false;
  }
  return true;
}

void RemovePrivateFolderAfterSetup() {
  if (!privateFolderMade || !SameFolderText(program.defaultFolder, extraction.targetFolder)) {
    return;
  }
  RemoveFolderTree(program.defaultFolder);
  privateFolderMade = false;
}

void ReleasePrivateFolder() {
  if (!privateFolderMade) return;
  RemoveEmptyFolder(program.defaultFolder);
  privateFolderMade = false;
}
