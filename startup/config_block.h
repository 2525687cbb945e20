// The optional 256-byte configuration block between the stub and the archive.
#pragma once

#include "archive/write_policy.h"
#include "platform/types.h"
#include "startup/stub_size.h"

const int32_t kConfigBlockSize = 0x100;
// The block starts with the magic "@QP", the flag byte and the three text
// lengths; the texts follow one after the other.
const int32_t kBlockMagicSize = 3;
const int32_t kBlockFieldsSize = 4;
const int32_t kBlockHeaderSize = kBlockMagicSize + kBlockFieldsSize;

// The block's flag byte. Bits 3-4 hold a two-bit overwrite mode: only mode 1
// overwrites existing files (the overwrite box starts checked); 0, 2 and 3 skip
// them (the box starts unchecked).
const uint8_t kFileListFlag = 0x02;
const uint8_t kHideOverwriteFlag = 0x04;
const uint8_t kOverwriteModeMask = 0x18;
const uint8_t kOverwriteFlag = 0x08;

// Switches that the flag byte has no room for travel in a record at the end of
// the block's filler: a signature, then the switches as a little-endian 16-bit
// value, then two reserved bytes (written as zero, not read). The signature holds
// bytes that the filler ('.') never forms, and the record counts only when the
// three texts end before it, so a block written without it keeps its meaning.
const int32_t kBlockRecordOffset = 0xF8;
const int32_t kBlockRecordSize = 8;
const int32_t kBlockRecordSignatureSize = 4;
const uint8_t kBlockRecordSignature[kBlockRecordSignatureSize] = {'Q', 'P', 'R', 0x1A};
const int32_t kBlockRecordSwitchesAt = 4;
// The run command is started in the target folder and waited for, the private
// folder is removed afterwards, and its exit code becomes the stub's.
const uint16_t kSetupModeSwitch = 0x0001;
// The intro text, default folder and run command are UTF-8, not ANSI text.
const uint16_t kUtf8TextsSwitch = 0x0002;
// The bytes the header and the three texts may take when the block carries the record.
const int32_t kBlockTextsEndWithRecord = kBlockRecordOffset;

struct SfxConfig {
  bool hasIntroText;
  bool hasDefaultFolder;
  bool hasRunCommand;
  bool fileListEnabled;
  bool hideOverwriteOption;
  // The policy a run starts with; the overwrite box starts checked for kOverwrite.
  WritePolicy writePolicy;
  // The switches of the record at the end of the block; 0 without one.
  uint16_t recordSwitches;
  // Where the archive starts in the program's file: at the end of the stub's
  // image (FindImageEnd), and behind the block when there is one.
  int32_t archiveBase;
};

extern SfxConfig sfxConfig;

// Fills sfxConfig, introText, defaultFolder and runCommand from the block and
// sets archiveBase; without a block the defaults stand. The block is looked
// for at the end of the stub's image (FindImageEnd). A default folder "##"
// is left as read (see PrepareDefaultFolder). Texts end with the block: one that
// would run past its end is cut there, and a run command so cut is dropped.
void ReadConfigBlock();
