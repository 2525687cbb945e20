// The optional 256-byte configuration block between the stub and the archive.
#pragma once

#include "platform/types.h"
#include "resources/resource_ids.h"
#include "startup/stub_size.h"

const int32_t kConfigBlockSize = 0x100;
// The magic, the flag byte and the three lengths; the texts follow.
const int32_t kConfigHeaderSize = 7;

// The block's flag byte. Bits 3-4 hold a two-bit overwrite mode: only mode 1
// starts the overwrite box checked; 0, 2 and 3 start it unchecked.
const uint8_t kFileListFlag = 0x02;
const uint8_t kHideOverwriteFlag = 0x04;
const uint8_t kOverwriteModeMask = 0x18;
const uint8_t kOverwriteFlag = 0x08;

struct SfxConfig {
  bool hasIntroText;
  bool hasDefaultFolder;
  bool hasRunCommand;
  bool fileListEnabled;
  bool hideOverwriteOption;
  int32_t overwriteControlId;
  uint8_t overwriteChecked;
  // Where the archive starts in the program's file: behind the stub, and behind
  // the block when there is one.
  int32_t archiveBase;
};

extern SfxConfig sfxConfig;

// Whether the overwrite box starts checked (existing files are overwritten): the
// configuration names the box itself rather than IDC_OVERWRITE_NONE.
inline bool OverwriteStartsChecked() { return sfxConfig.overwriteControlId == IDC_OVERWRITE; }

// Fills sfxConfig, introText, defaultFolder and runCommand from the block and
// sets archiveBase; without a block the defaults stand. A default folder "##"
// is left as read (see PrepareDefaultFolder). Texts end with the block: one that
// would run past its end is cut there, and a run command so cut is dropped.
void ReadConfigBlock();
