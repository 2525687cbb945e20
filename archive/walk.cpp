#include "archive/walk.h"

#include <string.h>

#include "archive/central_directory.h"
#include "archive/cursor.h"
#include "archive/entry_name_check.h"
#include "archive/entry_name_encoding.h"
#include "archive/output_file.h"
#include "archive/paths.h"
#include "archive/stored_copy.h"
#include "inflate/inflate.h"
#include "integrity/crypt.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/password.h"
#include "startup/config_block.h"

Extraction extraction;

void EndExtraction() {
  memset(&extraction, 0, sizeof extraction);
  extraction.lastListIndex = -1;
}

void StartExtraction() { EndExtraction(); }

namespace {

const int32_t kMaxExtraLength = 0xFFFF;

// Records that may follow the last local header of a sound archive: the central
// directory, the end record and the two Zip64 end records.
const uint32_t kZip64EndRecordSignature = 0x06064B50u;
const uint32_t kZip64LocatorSignature = 0x07064B50u;

// The texts of one walk, obtained together and released together.
struct WalkTexts {
  char nameBuffer[kNameBufferSize];
  char entryName[kNameBufferSize + 1];
  uint8_t extraField[kMaxExtraLength];
  char fullPath[kPathCapacity];
  char folderPath[kPathCapacity];
  // The entry folder made or found last in this walk, with no link on the way:
  // the next entry in it needs no lookup. Empty when the last entry failed.
  char readyFolder[kPathCapacity];
  char temporaryPath[kTemporaryPathCapacity];
};

// The list walk gives every item the position of its entry's local header, plus
// one, as item data. An extract walk reads them back once into a hash table, so
// that each entry finds its own item in constant time whatever the list's order.
// A search by name from the item found last would run round most of the list for
// each entry when archive order is not list order (quadratic in entries).
struct ItemSlot {
  int32_t itemData;  // 0: empty
  int32_t item;
};

const uint32_t kHashMultiplier = 0x9E3779B1u;

int32_t ItemDataOf(int32_t entryPos) { return entryPos + 1; }

uint32_t SlotOf(int32_t itemData, uint32_t mask) {
  uint32_t hash = static_cast<uint32_t>(itemData) * kHashMultiplier;
  return (hash ^ hash >> 15) & mask;
}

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
  ItemSlot* itemIndex;
  uint32_t itemIndexMask;
  // For entries that defer their sizes to a data descriptor.
  CentralDirectory centralDirectory;
  // The length of the current entry's data descriptor, when the walk must step
  // over it itself; 0 otherwise.
  int32_t descriptorLength;
};

bool IsFolderEntry(const char* name) {
  char last = LastSingleByteCharacter(name, TextLength(name));
  return last == '/' || last == '\\';
}

void Deselect(Walk& walk) { ListSetSel(walk.list, false, extraction.lastListIndex); }

// The walk ended at a record that a sound archive ends with. Every sound archive
// ends with its central directory and end record, so the end of the file, a
// header cut short or any other record where a header belongs is damage: the
// entries behind it are lost.
bool EndedQuietly() {
  uint32_t signature = archiveCursor.localHeader.signature;
  return signature == kCentralHeaderSignature || signature == kEndRecordSignature ||
         signature == kZip64EndRecordSignature || signature == kZip64LocatorSignature;
}

// The password stage of an encrypted entry: the kept password first, then up to
// three prompts, each of which replaces it. True when a password fits; cryptKeys
// then stand behind the header.
bool UnlockEntry() {
  const LocalFileHeader& header = archiveCursor.localHeader;
  uint8_t headerBuffer[2 * kEncryptionHeaderSize];
  ReadFromFile(archiveCursor.file, headerBuffer, kEncryptionHeaderSize);
  memcpy(headerBuffer + kEncryptionHeaderSize, headerBuffer, kEncryptionHeaderSize);
  uint32_t modTimeAndDate = header.modTime | (static_cast<uint32_t>(header.modDate) << 16);
  char* password = extraction.password;
  if (password[0] && CheckPassword(cryptKeys, headerBuffer, kEncryptionHeaderSize, header.flags,
                                   header.crc32, modTimeAndDate, password)) {
    return true;
  }
  for (int32_t prompt = 0; prompt < kPasswordPrompts && !extraction.unattended; ++prompt) {
    PromptForPassword(password);
    if (CheckPassword(cryptKeys, headerBuffer, kEncryptionHeaderSize, header.flags, header.crc32,
                      modTimeAndDate, password)) {
      return true;
    }
  }
  return false;
}

// fullPath from targetFolder and the entry's name; '/' become '\'.
void BuildFullPath(Walk& walk) {
  WalkTexts& t = *walk.texts;
  StripBackslash(extraction.targetFolder);
  uint16_t folderLength = TextLength(extraction.targetFolder);
  uint16_t nameLength = TextLength(t.entryName);
  memcpy(t.fullPath, extraction.targetFolder, folderLength);
  t.fullPath[folderLength] = '\\';
  memcpy(t.fullPath + folderLength + 1, t.entryName, nameLength + 1u);
  SlashesToBackslashes(t.fullPath);
  // Windows would drop them when it opens the path; the host writes the same name.
  DropTrailingDotsAndBlanks(t.fullPath + folderLength + 1);
}

// True when a folder between targetFolder and folderPath (both excluded: the
// target may be a link the user chose) is a link or junction. Written through,
// it would put the entry outside the target folder, wherever it points.
bool PassesLinkBelowTarget(Walk& walk) {
  char* folder = walk.texts->folderPath;
  uint16_t rootLength = TextLength(extraction.targetFolder);
  uint16_t length = TextLength(folder);
  for (uint16_t end = rootLength + 1; end <= length; ++end) {
    char c = folder[end];
    if (c != '\\' && c != 0) continue;
    folder[end] = 0;
    bool link = IsLinkOrJunction(folder);
    folder[end] = c;
    if (link) return true;
  }
  return false;
}

// Nothing found in the folders of this walk so far is taken for granted: at
// the start and the end of a walk, and when an entry failed.
void ForgetReadyFolder(Walk& walk) {
  walk.texts->readyFolder[0] = 0;
  ForgetEntryFolders();
}

// Makes the entry's folder, as far as it is missing; false, after saying so,
// when it cannot be made or a link stands on the way to it. The folder of the
// entry before, when that one was written, is taken as it was found.
bool MakeEntryFolder(Walk& walk) {
  WalkTexts& t = *walk.texts;
  if (TextsEqual(t.folderPath, t.readyFolder)) return true;
  if (!PassesLinkBelowTarget(walk) && CreateFolderChain(t.folderPath)) {
    memcpy(t.readyFolder, t.folderPath, TextLength(t.folderPath) + 1u);
    return true;
  }
  ShowPathMessage("Error in directory ", t.folderPath, kIconWarning);
  return false;
}

// A folder entry writes no file: its folder chain is made, and it is done.
EntryOutcome ExtractFolderEntry(Walk& walk) {
  WalkTexts& t = *walk.texts;
  FolderOfPath(t.folderPath, t.fullPath);
  if (!MakeEntryFolder(walk)) return kEntryStop;
  // Listed with its trailing '\', so that only a folder, not a file of that
  // name, counts as present.
  if (!PathExists(t.fullPath)) {
    ShowPathMessage("Error in directory ", t.folderPath, kIconWarning);
    return kEntryStop;
  }
  Deselect(walk);
  return kEntryNext;
}

// Ends the entry's output; false, after saying so, when the platform reports
// that closing the file failed.
bool CloseOutputFile(Walk& walk) {
  bool closed = EndEntryOutput(entryOutput);
  if (!closed) ShowPathMessage("Cannot close file ", walk.texts->fullPath, kIconWarning);
  return closed;
}

// Decodes the entry's dataSize bytes, which follow the cursor's position, into
// entryOutput. False when its method is unknown.
bool DecodeEntryData(int32_t dataSize) {
  EntryInput input = {archiveCursor.file, dataSize, (archiveCursor.localHeader.flags & 1) != 0,
                      &cryptKeys};
  if (archiveCursor.localHeader.method == 0) {
    CopyStoredEntry(input, entryOutput);
  } else if (archiveCursor.localHeader.method == 8) {
    // A decoding error shows in the comparison with the entry's CRC-32 and size.
    Inflate(input, entryOutput);
  } else {
    return false;
  }
  return true;
}

// A name that is not taken is written in place: created only as a new file, so
// it never replaces another, and removed when the entry fails. A name that is
// taken gets a temporary file on the target's volume, which takes the name only
// when every byte was written, the CRC-32 matched and the file was closed; a
// file of that name stays as it was otherwise.
EntryOutcome WriteEntryFile(Walk& walk, int32_t dataSize) {
  WalkTexts& t = *walk.texts;
  const char* writtenPath = t.fullPath;
  FileHandle file = CreateNewFile(t.folderPath, t.fullPath);
  if (file == kInvalidFile) {
    // A name taken since the walk found it free counts as existing.
    if (extraction.skipExisting == 1 && NameExists(t.fullPath)) {
      Deselect(walk);
      return kEntryNext;
    }
    writtenPath = t.temporaryPath;
    file = CreateTemporaryFile(extraction.targetFolder, t.folderPath, t.temporaryPath);
  }
  if (file == kInvalidFile) {
    ShowPathMessage("Cannot open file ", t.fullPath, kIconWarning);
    ForgetReadyFolder(walk);
    return kEntryNext;
  }
  StartEntryOutput(entryOutput, file, archiveCursor.localHeader.uncompressedSize);
  if (!DecodeEntryData(dataSize)) {
    ShowMessage("Unknown compression type", kIconError);
    CloseOutputFile(walk);
    DeleteOneFile(writtenPath);
    return kEntryAbandon;
  }
  bool good = EntryOutputMatches(entryOutput, archiveCursor.localHeader.crc32);
  if (!CloseOutputFile(walk)) good = false;
  if (!good) {
    DeleteOneFile(writtenPath);
  } else if (!MoveOverFile(writtenPath, t.fullPath)) {
    DeleteOneFile(writtenPath);
    ShowPathMessage("Cannot open file ", t.fullPath, kIconWarning);
  } else {
    Deselect(walk);
    return kEntryNext;
  }
  ForgetReadyFolder(walk);
  return kEntryNext;
}

EntryOutcome ExtractEntry(Walk& walk) {
  WalkTexts& t = *walk.texts;
  walk.summaryDue = false;
  bool encrypted = (archiveCursor.localHeader.flags & 1) != 0;

  // Entries that would be written outside targetFolder, or whose name was cut,
  // are refused and stay selected; the summary reports them.
  if (walk.nameCut || walk.nameUnconvertible || !IsSafeEntryName(t.entryName)) {
    ShowPathMessage("Invalid filename ", t.entryName, kIconWarning);
    walk.summaryDue = true;
    return kEntryNext;
  }
  BuildFullPath(walk);
  if (IsFolderEntry(t.entryName)) {
    walk.summaryDue = true;
    return ExtractFolderEntry(walk);
  }

  // Sizes are held in signed 32-bit variables: an entry of 2 GiB or more cannot
  // be extracted. Without its encryption header, or a deflated entry without
  // data, there is nothing the walk can decode, and writing an empty file would
  // pass for success when the header's CRC is 0.
  uint32_t compressedSize = archiveCursor.localHeader.compressedSize;
  uint32_t headerBytes = encrypted ? kEncryptionHeaderSize : 0;
  if (compressedSize > 0x7FFFFFFFu || compressedSize < headerBytes ||
      (archiveCursor.localHeader.method == 8 && compressedSize == headerBytes)) {
    walk.summaryDue = true;
    return kEntryNext;
  }
  int32_t dataSize = static_cast<int32_t>(compressedSize - headerBytes);

  // A password stage that fails ends the walk without a summary.
  bool entryUnlocked = !encrypted || UnlockEntry();
  walk.summaryDue = entryUnlocked;
  if (!entryUnlocked) return kEntryStop;

  FolderOfPath(t.folderPath, t.fullPath);
  // Only a walk that skips existing files asks whether this one exists: a file
  // that is to be replaced either way costs no lookup, which on Windows means no
  // search of its folder for a name that is not there. Its folder is made when
  // missing; the folder of an existing file is found at once.
  if (extraction.skipExisting == 1 && PathExists(t.fullPath)) {
    Deselect(walk);
    return kEntryNext;
  }
  // Between entries the dialog is kept answering; the pump itself reads the
  // queue only when it is due.
  PumpWaitingMessages();
  if (!MakeEntryFolder(walk)) return kEntryStop;
  return WriteEntryFile(walk, dataSize);
}

// Reads the name of the entry whose header was just read into entryName: its
// ANSI form when it is marked as UTF-8 or has a Unicode Path record, else the
// raw bytes. Leaves the position anywhere before the entry's data.
void ReadEntryName(Walk& walk) {
  WalkTexts& t = *walk.texts;
  int32_t length = archiveCursor.localHeader.nameLength;
  walk.nameCut = length > kNameBufferSize;
  if (walk.nameCut) length = kNameBufferSize;
  int32_t delivered = ReadFromFile(archiveCursor.file, t.nameBuffer, length);
  const uint8_t* rawName = reinterpret_cast<const uint8_t*>(t.nameBuffer);
  int32_t extraLength = 0;
  if (!walk.nameCut && !(archiveCursor.localHeader.flags & kUtf8NameFlag)) {
    extraLength =
        ReadFromFile(archiveCursor.file, t.extraField, archiveCursor.localHeader.extraLength);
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
    SeekArchive(dataPos);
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
    SeekArchive(next + walk.descriptorLength);
  }
  walk.damaged = !EndedQuietly();
  return kEntryStop;
}

void ShowSummary(Walk& walk) {
  if (walk.listOnly) {
    if (walk.damaged || ListCount(walk.list) == 0) {
      ShowMessage("Cannot read archive header", kIconWarning);
      extraction.archiveUnreadable = true;
    }
    return;
  }
  if (!walk.summaryDue && !walk.damaged) return;
  if (!walk.damaged && ListSelCount(walk.list) == 0) {
    ShowMessage("All files have been extracted successful.", kIconInformation);
    extraction.allExtracted = true;
  } else {
    ShowMessage("Couldn't get extracted the selected files.", kIconError);
    extraction.allExtracted = false;
  }
}

// The walk whose entry IsEntrySelected looks up; null outside a walk.
Walk* runningWalk;

// Extract mode: one pass over the list fills the table of items by item data.
// Twice as many slots as items, at least, keep the probe sequences short.
void BuildItemIndex(Walk& walk) {
  walk.itemIndex = nullptr;
  walk.itemIndexMask = 0;
  int32_t count = walk.listOnly ? 0 : ListCount(walk.list);
  if (count <= 0) return;
  uint32_t slots = 2;
  while (slots < 2u * static_cast<uint32_t>(count)) slots <<= 1;
  walk.itemIndex = static_cast<ItemSlot*>(AllocateMemory(slots * sizeof(ItemSlot)));
  memset(walk.itemIndex, 0, slots * sizeof(ItemSlot));
  walk.itemIndexMask = slots - 1;
  for (int32_t item = 0; item < count; ++item) {
    int32_t itemData = ListGetItemData(walk.list, item);
    if (itemData <= 0) continue;
    uint32_t slot = SlotOf(itemData, walk.itemIndexMask);
    while (walk.itemIndex[slot].itemData && walk.itemIndex[slot].itemData != itemData) {
      slot = (slot + 1) & walk.itemIndexMask;
    }
    // Two items of one entry (never from a list walk): the first one counts.
    if (!walk.itemIndex[slot].itemData) walk.itemIndex[slot] = ItemSlot{itemData, item};
  }
}

// The item that the list walk added for the current entry; -1 when there is none.
int32_t ItemOfEntry(const Walk& walk) {
  if (!walk.itemIndex) return -1;
  int32_t itemData = ItemDataOf(walk.entryPos);
  for (uint32_t slot = SlotOf(itemData, walk.itemIndexMask); walk.itemIndex[slot].itemData;
       slot = (slot + 1) & walk.itemIndexMask) {
    if (walk.itemIndex[slot].itemData == itemData) return walk.itemIndex[slot].item;
  }
  return -1;
}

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
  BuildItemIndex(walk);
  runningWalk = &walk;
  EntryOutcome outcome = WalkEntries(walk);
  runningWalk = nullptr;
  ListAddDone(walk.list);
  if (outcome == kEntryStop) ShowSummary(walk);
  if (outcome == kEntryAbandon) extraction.archiveUnreadable = true;
  // What stays selected has failed, or was not reached.
  if (!listOnly) extraction.entriesLeft = walk.damaged || ListSelCount(walk.list) > 0;
  if (walk.itemIndex) ReleaseMemory(walk.itemIndex);
  ForgetReadyFolder(walk);
  ReleaseMemory(walk.texts);
  EndArchiveCursor();
}

}  // namespace

void WalkArchive(WindowHandle dialog, int32_t listId, bool listOnly) {
  // The one-message pump may dispatch a second Extract press; it must not start
  // a walk over the cursor and the output file of the running one.
  if (extraction.walkInProgress) return;
  extraction.walkInProgress = true;
  RunWalk(dialog, listId, listOnly);
  extraction.walkInProgress = false;
}

// Within an extract walk, an entry whose item the list walk added takes that
// item: for names that are distinct without regard to letter case it is the one
// item the search by name would find, and each duplicate or case variant keeps
// an item of its own. Otherwise (a list filled by other means) the search runs
// from the item found last, wrapping round.
bool IsEntrySelected(EntryList list, const char* name) {
  int32_t item = runningWalk ? ItemOfEntry(*runningWalk) : -1;
  extraction.lastListIndex = item >= 0 ? item : ListFindExact(list, extraction.lastListIndex, name);
  return ListGetSel(list, extraction.lastListIndex) > 0;
}
