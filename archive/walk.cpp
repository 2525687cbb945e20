#include "archive/walk.h"

#include <string.h>

#include "archive/central_directory.h"
#include "archive/cursor.h"
#include "archive/entry_name_encoding.h"
#include "archive/item_index.h"
#include "archive/walk_state.h"
#include "archive/zip_format.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "startup/config_block.h"
#include "startup/startup.h"

Extraction extraction;

void EndExtraction() {
  memset(&extraction, 0, sizeof extraction);
  extraction.lastListIndex = -1;
}

void StartExtraction() { EndExtraction(); }

namespace {

// The walk ended at a record that a sound archive ends with. Every sound archive
// ends with its central directory and end record, so the end of the file, a
// header cut short or any other record where a header belongs is damage: the
// entries behind it are lost.
bool EndedQuietly() {
  uint32_t signature = archiveCursor.localHeader.signature;
  return signature == kCentralHeaderSignature || signature == kEndRecordSignature ||
         signature == kZip64EndRecordSignature || signature == kZip64LocatorSignature;
}

// Reads the name of the entry whose header was just read into entryName: its
// ANSI form when it is marked as UTF-8 or has a Unicode Path record, else the
// raw bytes. Leaves the position anywhere before the entry's data.
void ReadEntryName(Walk& walk) {
  WalkTexts& t = *walk.texts;
  int32_t length = archiveCursor.localHeader.nameLength;
  walk.nameCut = length > kNameBufferSize;
  if (walk.nameCut) length = kNameBufferSize;
  int32_t delivered = ReadFromFile(program.archiveHandle, t.nameBuffer, length);
  const uint8_t* rawName = reinterpret_cast<const uint8_t*>(t.nameBuffer);
  int32_t extraLength = 0;
  if (!walk.nameCut && !(archiveCursor.localHeader.flags & kUtf8NameFlag)) {
    extraLength =
        ReadFromFile(program.archiveHandle, t.extraField, archiveCursor.localHeader.extraLength);
  }
  NameConversion conversion =
      ConvertEntryName(archiveCursor.localHeader.flags, rawName, delivered, t.extraField,
                       extraLength, t.entryName, kNameBufferSize);
  walk.nameUnconvertible = conversion == kNameUnconvertible;
  if (conversion != kNameConverted) {
    TextFromBuffer(t.entryName, t.nameBuffer, static_cast<uint16_t>(delivered));
  }
}

// Handles every entry of the archive; the result tells how the walk ended.
EntryOutcome WalkEntries(Walk& walk) {
  while (ReadLocalHeader()) {
    walk.entryPos = archiveCursor.archivePos;
    ReadEntryName(walk);
    if (!walk.texts->entryName[0]) {
      ShowMessage("Invalid filename ", kIconError);
      return kEntryAbandon;
    }
    // An entry whose data no position reaches, or whose sizes are nowhere to be
    // found, cannot be read, nor anything behind it.
    int32_t dataPos = EntryDataPosition(walk.entryPos);
    walk.descriptorLength = StepOverDeferredSizes(walk.centralDirectory, walk.entryPos);
    if (dataPos < 0 || walk.descriptorLength < 0) {
      walk.damaged = true;
      return kEntryStop;
    }
    SeekArchive(dataPos, 0);
    if (walk.listOnly) {
      ListAdd(walk.list, walk.texts->entryName, ItemDataOf(walk.entryPos));
    } else if (IsEntrySelected(walk.list, walk.texts->entryName)) {
      EntryOutcome outcome = ExtractEntry(walk);
      if (outcome != kEntryNext) return outcome;
    }
    int32_t next = NextHeaderPosition(walk.entryPos);
    if (next < 0) {
      walk.damaged = true;
      return kEntryStop;
    }
    // The descriptor was read where it stands: the sum is a position in the file.
    SeekArchive(next + walk.descriptorLength, 0);
  }
  walk.damaged = !EndedQuietly();
  return kEntryStop;
}

// The walk whose entry IsEntrySelected looks up; null outside a walk.
Walk* runningWalk;

// The one loop over the archive's entries, which lists them all or extracts
// the selected ones.
void RunWalk(WindowHandle dialog, int32_t listId, bool listOnly) {
  extraction.allExtracted = false;
  // Every flag false, every count and position 0, nothing looked up.
  Walk walk;
  memset(&walk, 0, sizeof walk);
  walk.listOnly = listOnly;
  StartArchiveCursor(sfxConfig.archiveBase);
  if (archiveCursor.archivePos < 0) {
    ShowMessage("Error reading archive.", kIconError);
    extraction.archiveUnreadable = true;
    EndArchiveCursor();
    return;
  }
  walk.list = GetEntryList(dialog, listId);
  walk.texts = static_cast<WalkTexts*>(AllocateMemory(sizeof(WalkTexts)));
  ForgetReadyFolder(walk);
  extraction.lastListIndex = -1;
  // The list is drawn once, when the walk is over: not for every item a list
  // walk adds, nor for every item an extract walk deselects.
  if (listOnly) {
    ListReset(walk.list);
  } else {
    ListHoldRedraw(walk.list);
  }
  if (!listOnly) BuildItemIndex(walk.itemIndex, walk.list);
  runningWalk = &walk;
  EntryOutcome outcome = WalkEntries(walk);
  runningWalk = nullptr;
  ListAddDone(walk.list);
  if (outcome == kEntryStop) ShowSummary(walk);
  if (outcome == kEntryAbandon) extraction.archiveUnreadable = true;
  // What stays selected has failed, or was not reached.
  if (!listOnly) extraction.entriesLeft = walk.damaged || ListSelCount(walk.list) > 0;
  ReleaseItemIndex(walk.itemIndex);
  ForgetReadyFolder(walk);
  ReleaseMemory(walk.texts);
  EndArchiveCursor();
}

// A walk never starts inside another: the message pump may dispatch a second
// press of a button that starts one, and it must not take over the cursor and
// the output file of the running walk.
void GuardedWalk(WindowHandle dialog, int32_t listId, bool listOnly) {
  if (extraction.walkInProgress) return;
  extraction.walkInProgress = true;
  RunWalk(dialog, listId, listOnly);
  extraction.walkInProgress = false;
}

}  // namespace

void ListArchive(WindowHandle dialog, int32_t listId) { GuardedWalk(dialog, listId, true); }

void ExtractArchive(WindowHandle dialog, int32_t listId) { GuardedWalk(dialog, listId, false); }

// Within an extract walk, an entry whose item the list walk added takes that
// item: for names that are distinct without regard to letter case it is the one
// item the search by name would find, and each duplicate or case variant keeps
// an item of its own. Otherwise (a list filled by other means) the search runs
// from the item found last, wrapping round.
bool IsEntrySelected(EntryList list, const char* name) {
  int32_t item = runningWalk ? ItemOfEntry(runningWalk->itemIndex, runningWalk->entryPos) : -1;
  extraction.lastListIndex = item >= 0 ? item : ListFindExact(list, extraction.lastListIndex, name);
  return ListGetSel(list, extraction.lastListIndex) > 0;
}
