// The unattended run (/S): every entry extracted without a dialog, a message box
// or a password prompt; the exit code alone tells the outcome.
#pragma once

#include "platform/types.h"

// Makes the /D= folder of the command line the default folder; false when the
// command line has none.
bool TakeFolderSwitch();
// Extracts every entry into the default folder (the current folder without one)
// with the block's overwrite policy; an entry that needs a password fails. host
// holds the entry list IDC_ENTRIES, which nobody sees. True when every entry was
// extracted.
bool ExtractUnattended(WindowHandle host);
