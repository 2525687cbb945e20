#include "startup/private_folder.h"

#include "archive/paths.h"
#include "archive/walk.h"
#include "platform/system.h"
#include "startup/config_block.h"
#include "startup/startup.h"

// GetTempPathA's buffer size for the temporary folder.
const uint32_t kTempFolderSize = 260;

static bool privateFolderMade = false;

bool IsPrivateFolderMark(const char* text) {
  return text[0] == '#' && text[1] == '#' && text[2] == 0;
}

void PrepareDefaultFolder() {
  if (!sfxConfig.hasDefaultFolder || !IsPrivateFolderMark(program.defaultFolder)) return;
  GetTempFolder(program.defaultFolder, kTempFolderSize);
  // No temporary folder (a path too long for the call): nothing to make a folder in.
  if (IsPrivateFolderMark(program.defaultFolder)) return;
  char folder[kUniqueFolderPathSize];
  if (!MakeUniqueFolder(program.defaultFolder, folder)) return;
  // At most 259 characters: the path fits defaultFolder with its backslash.
  TextFromBuffer(program.defaultFolder, folder, kUniqueFolderPathSize - 1);
  AppendBackslash(program.defaultFolder);
  privateFolderMade = true;
}

bool PrivateFolderMissing() {
  // Without a temporary folder the mark stays where the folder's path belongs.
  return sfxConfig.hasDefaultFolder && IsPrivateFolderMark(program.defaultFolder);
}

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
