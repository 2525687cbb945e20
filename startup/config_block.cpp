#include "startup/config_block.h"

#include "archive/cursor.h"
#include "platform/files.h"
#include "resources/resource_ids.h"
#include "startup/startup.h"

SfxConfig sfxConfig;

// Reads one text of the block; bytes the file does not deliver read as zeros,
// so a block cut short yields shorter texts, never stale ones.
static void ReadText(char* buffer, uint8_t length) {
  int32_t delivered = length ? ReadFromFile(program.archiveHandle, buffer, length) : 0;
  for (int32_t i = delivered; i < length; ++i) buffer[i] = 0;
  buffer[length] = 0;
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
  sfxConfig.archiveBase = kStubSize;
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

  uint8_t introLength = header[1];
  uint8_t folderLength = header[2];
  uint8_t commandLength = header[3];
  sfxConfig.hasIntroText = introLength > 0;
  sfxConfig.hasDefaultFolder = folderLength > 0;
  sfxConfig.hasRunCommand = commandLength > 0;

  ReadText(program.introText, introLength);
  // A default folder "##" stays as read here: the stub's start-up turns it into
  // a folder of its own (PrepareDefaultFolder), the host tool only reads it.
  if (folderLength > 0) ReadText(program.defaultFolder, folderLength);
  ReadText(program.runCommand, commandLength);

  int32_t blockStart = sfxConfig.archiveBase - kConfigBlockSize;
  int32_t textsEnd = kBlockHeaderSize + introLength + folderLength + commandLength;
  sfxConfig.recordSwitches = ReadBlockRecord(blockStart, textsEnd);
}
