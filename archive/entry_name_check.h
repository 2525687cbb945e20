// Whether an entry's name may become a file below the target folder.
#pragma once

// True when the name, written below the target folder, stays below it and names
// an ordinary Windows file: no root, drive, stream or climbing component, no
// wildcard, and no device name in any component. The name is text of the
// process code page, and the rules apply to its characters: a text that is not
// valid in that code page is refused.
bool IsSafeEntryName(const char* name);
