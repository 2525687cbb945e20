#include "startup/config_block.h"

#include "archive/code_pages.h"
#include "archive/cursor.h"
#include "archive/paths.h"
#include "platform/files.h"
#include "startup/image_end.h"
#include "startup/startup.h"

SfxConfig sfxConfig;

// Reads one text of the block; bytes the file does not deliver read as zeros,
// so a block cut short yields shorter texts, never stale ones.
static void ReadText(char* buffer, uint8_t length) {
  int32_t delivered = length ? ReadFromFile(program.archiveHandle, buffer, length) : 0;
  for (int32_t i = delivered; i < length; ++i) buffer[i] = 0;
  buffer[length] = 0;
}

// The length of a text as far as the block holds it: a text that would run past
// the block's end is cut there, so nothing of the archive behind the block is
// ever read as a text. room counts the block's bytes not yet taken.
static uint8_t FitInBlock(uint8_t length, int32_t& room) {
  uint8_t fit = length < room ? length : static_cast<uint8_t>(room);
  room -= fit;
  return fit;
}

// The switches of the block's record, or 0 when the record is absent. The texts
// must end before the record: otherwise the bytes there are part of a text.
static uint16_t ReadBlockRecord(int32_t blockStart, int32_t textsEnd) {
  if (textsEnd > kBlockTextsEndWithRecord) return 0;
  uint8_t record[kBlockRecordSize];
  SeekArchive(blockStart + kBlockRecordOffset, 0);
  if (ReadFromFile(program.archiveHandle, record, kBlockRecordSize) < kBlockRecordSize) return 0;
  for (int32_t i = 0; i < kBlockRecordSignatureSize; ++i) {
    if (record[i] != kBlockRecordSignature[i]) return 0;
  }
  return static_cast<uint16_t>(record[kBlockRecordSwitchesAt] |
                               (record[kBlockRecordSwitchesAt + 1] << 8));
}

// One text of the block in the process code page, in place; capacity bounds the
// result without its terminator. False, with the text emptied, when the text
// cannot be converted whole.
static bool ConvertBlockText(char* text, int32_t from, int32_t capacity, bool replace) {
  int32_t length =
      ConvertText(from, text, TextLength(text), textCodePages.process, text, capacity, replace);
  text[length < 0 ? 0 : length] = 0;
  return length >= 0;
}

// The texts are UTF-8 when the record says so, else text of the system code page;
// the dialogs, the file functions and the launch take them in the process code
// page. The intro shows '?' for a character that code page lacks. A folder or
// command with such a character would name another folder or program: it counts
// as absent, as a text of length 0 would (the current folder; nothing started).
static void ConvertBlockTexts() {
  bool utf8 = (sfxConfig.recordSwitches & kUtf8TextsSwitch) != 0;
  int32_t from = utf8 ? kUtf8CodePage : textCodePages.system;
  if (from == textCodePages.process) return;
  ConvertBlockText(program.introText, from, kIntroTextSize - 1, true);
  if (!ConvertBlockText(program.defaultFolder, from, kLongestBlockText, false)) {
    sfxConfig.hasDefaultFolder = false;
  }
  if (!ConvertBlockText(program.runCommand, from, kLongestBlockText, false)) {
    sfxConfig.hasRunCommand = false;
  }
}

void ReadConfigBlock() {
  sfxConfig.archiveBase = FindImageEnd();
  sfxConfig.hasRunCommand = false;
  sfxConfig.hasDefaultFolder = false;
  sfxConfig.hasIntroText = false;
  sfxConfig.fileListEnabled = true;
  sfxConfig.hideOverwriteOption = false;
  sfxConfig.writePolicy = kOverwrite;
  sfxConfig.recordSwitches = 0;

  SeekArchive(sfxConfig.archiveBase, 0);
  char magic[kBlockMagicSize];
  if (ReadFromFile(program.archiveHandle, magic, kBlockMagicSize) < kBlockMagicSize) return;
  if (magic[0] != '@' || magic[1] != 'Q' || magic[2] != 'P') return;
  sfxConfig.archiveBase += kConfigBlockSize;

  // Header bytes after the magic that the file does not hold read as zero.
  uint8_t header[kBlockFieldsSize] = {0, 0, 0, 0};
  ReadFromFile(program.archiveHandle, header, kBlockFieldsSize);
  uint8_t flags = header[0];
  if (!(flags & kFileListFlag)) sfxConfig.fileListEnabled = false;
  if (flags & kHideOverwriteFlag) sfxConfig.hideOverwriteOption = true;
  if ((flags & kOverwriteModeMask) != kOverwriteFlag) sfxConfig.writePolicy = kSkipExisting;

  int32_t room = kConfigBlockSize - kBlockHeaderSize;
  uint8_t introLength = FitInBlock(header[1], room);
  uint8_t folderLength = FitInBlock(header[2], room);
  uint8_t commandLength = FitInBlock(header[3], room);
  // A command cut short names another program: none is started.
  if (commandLength != header[3]) commandLength = 0;
  sfxConfig.hasIntroText = introLength > 0;
  sfxConfig.hasDefaultFolder = folderLength > 0;
  sfxConfig.hasRunCommand = commandLength > 0;

  ReadText(program.introText, introLength);
  // A default folder "##" stays as read here: the stub's start-up turns it into
  // a folder of its own (PrepareDefaultFolder), the host tool only reads it.
  if (folderLength > 0) ReadText(program.defaultFolder, folderLength);
  ReadText(program.runCommand, commandLength);

  int32_t blockStart = sfxConfig.archiveBase - kConfigBlockSize;
  // By the lengths as given: texts that run on past the record's place hide it.
  int32_t textsEnd = kBlockHeaderSize + header[1] + header[2] + header[3];
  sfxConfig.recordSwitches = ReadBlockRecord(blockStart, textsEnd);
  ConvertBlockTexts();
}
