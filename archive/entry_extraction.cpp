// Extracting one selected entry: its path below the target folder, the
// password stage, its folder, and the file that takes its data; and the
// summary that closes an extract walk.
#include <string.h>

#include "archive/cursor.h"
#include "archive/entry_name_check.h"
#include "archive/paths.h"
#include "archive/stored_copy.h"
#include "archive/walk_state.h"
#include "archive/zip_format.h"
#include "inflate/entry_output.h"
#include "inflate/inflate.h"
#include "integrity/crypt.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/user_side.h"

namespace {

bool IsFolderEntry(const char* name) {
  char last = LastSingleByteCharacter(name, TextLength(name));
  return last == '/' || last == '\\';
}

void Deselect(Walk& walk) { ListSetSel(walk.list, false, extraction.lastListIndex); }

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

// The slot of readyFolders that the folder takes.
char* ReadyFolderSlot(WalkTexts& t, const char* folder) {
  const uint32_t kHashFactor = 31;
  uint32_t hash = 0;
  for (; *folder; ++folder) hash = hash * kHashFactor + static_cast<uint8_t>(*folder);
  return t.readyFolders[hash & (kReadyFolderSlots - 1)];
}

// Makes the entry's folder, as far as it is missing; false, after saying so,
// when it cannot be made or a link stands on the way to it. A folder made or
// found before in this walk, since the last entry that failed, is taken as it
// was found.
bool MakeEntryFolder(Walk& walk) {
  WalkTexts& t = *walk.texts;
  char* slot = ReadyFolderSlot(t, t.folderPath);
  if (TextsEqual(t.folderPath, slot)) return true;
  if (!PassesLinkBelowTarget(walk) && CreateFolderChain(t.folderPath)) {
    memcpy(slot, t.folderPath, TextLength(t.folderPath) + 1u);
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
  EntryInput input = {archiveCursor.file, dataSize,
                      (archiveCursor.localHeader.flags & kEncryptedFlag) != 0, &cryptKeys};
  if (archiveCursor.localHeader.method == kStored) {
    CopyStoredEntry(input, entryOutput);
  } else if (archiveCursor.localHeader.method == kDeflated) {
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
  FileHandle file = CreateNewFile(t.fullPath);
  if (file == kInvalidFile) {
    // A name taken since the walk found it free counts as existing.
    if (extraction.writePolicy == kSkipExisting && NameExists(t.fullPath)) {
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

}  // namespace

// Nothing found in the folders of this walk so far is taken for granted: at
// the start and the end of a walk, and when an entry failed.
void ForgetReadyFolder(Walk& walk) {
  for (char* folder : walk.texts->readyFolders) folder[0] = 0;
  ForgetEntryFolders();
}

EntryOutcome ExtractEntry(Walk& walk) {
  WalkTexts& t = *walk.texts;
  walk.summaryDue = false;
  bool encrypted = (archiveCursor.localHeader.flags & kEncryptedFlag) != 0;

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
      (archiveCursor.localHeader.method == kDeflated && compressedSize == headerBytes)) {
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
  if (extraction.writePolicy == kSkipExisting && PathExists(t.fullPath)) {
    Deselect(walk);
    return kEntryNext;
  }
  // Between entries the dialog is kept answering; the pump itself reads the
  // queue only when it is due.
  PumpWaitingMessages();
  if (!MakeEntryFolder(walk)) return kEntryStop;
  return WriteEntryFile(walk, dataSize);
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
