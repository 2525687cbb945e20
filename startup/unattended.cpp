#include "startup/unattended.h"

#include <string.h>

#include "archive/paths.h"
#include "archive/target_folder.h"
#include "archive/walk.h"
#include "platform/entry_list.h"
#include "resources/resource_ids.h"
#include "startup/command_line.h"
#include "startup/config_block.h"
#include "startup/private_folder.h"
#include "startup/startup.h"

bool TakeFolderSwitch() {
  if (!invocation.folder) return false;
  // The command line's reader refuses a folder longer than the buffer holds.
  memcpy(program.defaultFolder, invocation.folder, invocation.folderLength);
  program.defaultFolder[invocation.folderLength] = 0;
  sfxConfig.hasDefaultFolder = true;
  return true;
}

// The target folder as Extract in the main dialog takes it from the folder the
// dialog proposes; false when the default folder cannot serve.
static bool TakeDefaultFolder() {
  if (PrivateFolderMissing()) return false;
  if (!sfxConfig.hasDefaultFolder) {
    TakeCurrentFolder(program.browseBuffer, kTextBufferSize);
  } else if (!TakeFolder(program.defaultFolder)) {
    // A folder the run was told to use is never swapped for another one.
    return false;
  }
  StripBackslash(extraction.targetFolder);
  if (extraction.targetFolder[0] == 0) TakeCurrentFolder(program.browseBuffer, kTextBufferSize);
  return true;
}

bool ExtractUnattended(WindowHandle host) {
  extraction.unattended = true;
  extraction.writePolicy = sfxConfig.writePolicy;
  if (!TakeDefaultFolder()) {
    extraction.entriesLeft = true;
    return false;
  }
  ListArchive(host, IDC_ENTRIES);
  ListSetSel(GetEntryList(host, IDC_ENTRIES), true, -1);
  ExtractArchive(host, IDC_ENTRIES);
  return extraction.allExtracted;
}
