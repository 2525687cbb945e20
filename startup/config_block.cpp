#include "startup/config_block.h"

#include "archive/cursor.h"
#include "platform/files.h"
#include "resources/resource_ids.h"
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

void ReadConfigBlock() {
  sfxConfig.archiveBase = FindImageEnd();
  sfxConfig.overwriteChecked = 1;
  sfxConfig.hasRunCommand = false;
  sfxConfig.hasDefaultFolder = false;
  sfxConfig.hasIntroText = false;
  sfxConfig.fileListEnabled = true;
  sfxConfig.hideOverwriteOption = false;
  sfxConfig.overwriteControlId = IDC_OVERWRITE;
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
  if ((flags & kOverwriteModeMask) != kOverwriteFlag) {
    sfxConfig.overwriteControlId = IDC_OVERWRITE_NONE;
    sfxConfig.overwriteChecked = 0;
  }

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
}
