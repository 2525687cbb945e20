// What an extraction does with an entry whose file exists already. The block
// gives the policy a run starts with (sfxConfig.writePolicy); the main dialog's
// "Overwrite existing files" box and qpsfx's --overwrite and --skip-existing
// change it for the walks that follow (extraction.writePolicy).
#pragma once

#include "platform/types.h"

enum WritePolicy : uint8_t {
  // The existing file is replaced; zero, so that a cleared Extraction overwrites.
  kOverwrite = 0,
  // The existing file is left as it is, and its entry counts as done.
  kSkipExisting = 1,
};
