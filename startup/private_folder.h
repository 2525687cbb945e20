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
// True when the block asks for a private folder and none could be made.
bool PrivateFolderMissing();
// After the setup program has ended: removes the private folder with everything
// in it, when it is the target folder (which then ends in a backslash). A folder
// the user chose instead is never touched.
void RemovePrivateFolderAfterSetup();
// Removes the folder PrepareDefaultFolder made when nothing was put into it (the
// run was cancelled, or extracted elsewhere), so that no empty folder is left.
void ReleasePrivateFolder();
