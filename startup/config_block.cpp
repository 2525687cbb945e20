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

// The length of a text as far as the block holds it: a text that would run past
// the block's end is cut there, so nothing of the archive behind the block is
// ever read as a text. room counts the block's bytes not yet taken.
static uint8_t FitInBlock(uint8_t length, int32_t& room) {
  uint8_t fit = length < room ? length : static_cast<uint8_t>(room);
  room -= fit;
  return fit;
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

  SeekArchive(sfxConfig.archiveBase, 0);
  char magic[3];
  if (ReadFromFile(program.archiveHandle, magic, 3) < 3) return;
  if (magic[0] != '@' || magic[1] != 'Q' || magic[2] != 'P') return;
  sfxConfig.archiveBase += kConfigBlockSize;

  // Header bytes after the magic that the file does not hold read as zero.
  uint8_t header[4] = {0, 0, 0, 0};
  ReadFromFile(program.archiveHandle, header, 4);
  uint8_t flags = header[0];
  if (!(flags & kFileListFlag)) sfxConfig.fileListEnabled = false;
  if (flags & kHideOverwriteFlag) sfxConfig.hideOverwriteOption = true;
  if ((flags & kOverwriteModeMask) != kOverwriteFlag) {
    sfxConfig.overwriteControlId = IDC_OVERWRITE_NONE;
    sfxConfig.overwriteChecked = 0;
  }

  int32_t room = kConfigBlockSize - kConfigHeaderSize;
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
}
