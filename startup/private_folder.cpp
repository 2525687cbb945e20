#include "startup/private_folder.h"

#include "archive/paths.h"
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
  if (!sfxConfig.hasDefaultFolder || !IsPrivateFolderMark(defaultFolder)) return;
  GetTempFolder(defaultFolder, kTempFolderSize);
  // No temporary folder (a path too long for the call): nothing to make a folder in.
  if (IsPrivateFolderMark(defaultFolder)) return;
  char folder[kUniqueFolderPathSize];
  if (!MakeUniqueFolder(defaultFolder, folder)) return;
  // At most 259 characters: the path fits defaultFolder with its backslash.
  TextFromBuffer(defaultFolder, folder, kUniqueFolderPathSize - 1);
  AppendBackslash(defaultFolder);
  privateFolderMade = true;
}

void ReleasePrivateFolder() {
  if (!privateFolderMade) return;
  RemoveEmptyFolder(defaultFolder);
  privateFolderMade = false;
}
