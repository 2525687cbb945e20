// The extraction and listing driver: one walk over the archive that either lists
// every entry into an entry list or extracts the entries selected in it.
#pragma once

#include "archive/write_policy.h"
#include "platform/entry_list.h"
#include "platform/types.h"
#include "platform/user_side.h"

// 255 characters of folder, the backslash the launch may add, and the terminator.
const int32_t kTargetFolderSize = 258;
// The longest entry name the walk reads; a longer one is cut, and refused.
const int32_t kNameBufferSize = 258;
// Prompts for the password of one encrypted entry before the walk gives up.
const int32_t kPasswordPrompts = 3;

// What the walks of one process share: the dialogs set the folder and the
// policy before they start a walk, and a walk leaves its outcome and the
// password behind for the next one.
struct Extraction {
  char targetFolder[kTargetFolderSize];
  // What becomes of an entry whose file exists.
  WritePolicy writePolicy;
  // The password tried last, right or wrong; tried first for every encrypted entry.
  char password[kPasswordSize];
  // The list item of the entry looked up last; -1 before the first.
  int32_t lastListIndex;
  // True after an extract walk in which every selected entry was written.
  bool allExtracted;
  // True while a walk runs; a walk never starts inside another, and the dialogs
  // refuse their commands meanwhile.
  bool walkInProgress;
  // What the walks found, for the process's exit code: a walk could not read the
  // archive (or found it damaged or empty), and the last extract walk left
  // entries unextracted.
  bool archiveUnreadable;
  bool entriesLeft;
  // An unattended run: an entry that needs a password fails without a prompt.
  bool unattended;
};
extern Extraction extraction;

// Starts the extraction state of a process (or of a test): no folder,
// overwriting, no password, no item looked up. EndExtraction leaves it so, the
// password wiped from memory.
void StartExtraction();
void EndExtraction();

// Fills the entry list with control identifier listId of the dialog with every
// entry of the archive, each item carrying its entry's position (ListAdd).
void ListArchive(WindowHandle dialog, int32_t listId);
// Extracts the entries selected in that list into extraction.targetFolder,
// deselecting each one that is written, and closes with the summary message.
void ExtractArchive(WindowHandle dialog, int32_t listId);
bool IsEntrySelected(EntryList list, const char* name);
