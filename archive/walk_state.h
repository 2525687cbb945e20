// What the files of one walk share: its texts, its state and how the
// extraction of one entry ended. Only the walk's own files include it.
#pragma once

#include "archive/central_directory.h"
#include "archive/item_index.h"
#include "archive/paths.h"
#include "archive/walk.h"
#include "platform/entry_list.h"
#include "platform/files.h"

const int32_t kMaxExtraLength = 0xFFFF;
// Folders a walk remembers as ready: more than an archive's entries usually
// spread over, so that entries in archive order that is not folder order still
// find theirs (a power of two; 256 slots hold 132 KiB of paths).
const uint32_t kReadyFolderSlots = 256;

// The texts of one walk, obtained together and released together.
struct WalkTexts {
  char nameBuffer[kNameBufferSize];
  char entryName[kNameBufferSize + 1];
  uint8_t extraField[kMaxExtraLength];
  char fullPath[kPathCapacity];
  char folderPath[kPathCapacity];
  char temporaryPath[kTemporaryPathCapacity];
  // Entry folders made or found in this walk, with no link on the way: a further
  // entry in one of them needs no lookup. A folder's slot is picked by a hash of
  // its path; a folder that takes a slot drops the one before. All are emptied
  // when an entry fails.
  char readyFolders[kReadyFolderSlots][kPathCapacity];
};

// How the extraction of one selected entry ended.
enum EntryOutcome {
  kEntryNext,     // go on with the next entry (done, skipped or failed)
  kEntryStop,     // end the walk; the closing summary follows
  kEntryAbandon,  // end the walk at once, without the closing summary
};

struct Walk {
  EntryList list;
  bool listOnly;
  WalkTexts* texts;
  int32_t entryPos;
  bool nameCut;  // the name was longer than nameBuffer
  // The name's UTF-8 form is invalid or has a character the ANSI code page
  // lacks: entryName holds the raw bytes, and the entry is refused.
  bool nameUnconvertible;
  // Whether the closing summary is shown: false at the start of every selected
  // entry, true once its outcome is one the summary reports, which is every
  // outcome but a password stage that failed.
  bool summaryDue;
  // A record that is neither a local header nor one of the records that end an
  // archive stood where a header was expected: entries behind it are lost.
  bool damaged;
  // Extract mode: the list items by the position of their entry's header.
  ItemIndex itemIndex;
  // For entries that defer their sizes to a data descriptor.
  CentralDirectory centralDirectory;
  // The length of the current entry's data descriptor, when the walk must step
  // over it itself; 0 otherwise.
  int32_t descriptorLength;
};

// Extracts the selected entry whose header, name and position the walk holds.
EntryOutcome ExtractEntry(Walk& walk);
// Nothing found in the folders of this walk so far is taken for granted: at
// the start and the end of a walk, and when an entry failed.
void ForgetReadyFolder(Walk& walk);
// The message that closes a walk that ended with kEntryStop, and what it leaves
// in extraction for the exit code.
void ShowSummary(Walk& walk);
