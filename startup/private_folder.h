// The default folder "##": a folder of this run's own inside the temporary folder.
// Extracting straight into the temporary folder would mix the entries with every
// other program's files there, and a setup program started from it would load
// any library left there under a system library's name.
#pragma once

// True when text is exactly "##", the mark for a private folder; a text that only
// begins with "##" is an ordinary folder.
bool IsPrivateFolderMark(const char* text);
// When the block's default folder is the mark, makes a new folder inside the
// temporary folder, under a name that nothing there had, and puts its path,
// ending in a backslash, into defaultFolder. When no folder can be made, says so
// ("Error in directory " and the temporary folder) and leaves defaultFolder
// empty, for the user to choose: the shared temporary folder is never proposed.
// False then, and only then. Any other default folder stays as it is.
bool PrepareDefaultFolder();
// Removes the folder PrepareDefaultFolder made when nothing was put into it (the
// run was cancelled, or extracted elsewhere), so that no empty folder is left.
void ReleasePrivateFolder();
