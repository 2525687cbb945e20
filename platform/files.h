// Files and folders. Paths are Windows paths ('\' separators); the POSIX
// implementation turns '\' into '/' at this boundary, so the core keeps its
// Windows path rules on both platforms.
#pragma once

#include "platform/types.h"

// Opens an existing file read-only, sharing it for reading with others.
FileHandle OpenFileForReading(const char* path);
// Creates the file, or truncates it when it exists, for writing; others may write too.
FileHandle CreateOutputFile(const char* path);
// Creates the file at path and opens it for writing, only when nothing of that
// name exists (no file, folder or link): it never replaces anything.
// kInvalidFile when the name is taken or the file cannot be made.
FileHandle CreateNewFile(const char* path);
// Ends what the platform keeps of the folders of a walk's entries (POSIX holds
// the folder of the last entry open for the next one): the next entry finds its
// folder anew. The walk calls it when it starts, when an entry fails and when it ends.
void ForgetEntryFolders();
// Room for the path of a temporary file made by CreateTemporaryFile.
const int32_t kTemporaryPathCapacity = 528;
// Creates a new, empty file under a name of its own and opens it for writing, for
// the data of an entry whose file goes into entryFolder, below targetFolder; its
// path goes to temporaryPath. The platform puts it where it costs least, on the
// entry's volume: Windows in targetFolder under the shortest name that fits (a
// path that fits for the entry fits for it), POSIX in entryFolder, held open for
// the rename. kInvalidFile on failure.
FileHandle CreateTemporaryFile(const char* targetFolder, const char* entryFolder,
                               char* temporaryPath);
// Gives the file at from the name to, replacing a file of that name (a link of
// that name is replaced, not written through); false when the platform refuses.
// When from is to (the same text), the file was written under its own name by
// CreateNewFile and keeps it: nothing moves.
bool MoveOverFile(const char* from, const char* to);
// Removes a file; false when the platform refuses.
bool DeleteOneFile(const char* path);
// Reads up to count bytes at the current position; returns the bytes delivered,
// 0 at the end of the file or on failure.
int32_t ReadFromFile(FileHandle file, void* buffer, int32_t count);
// Writes count bytes at the current position; returns the bytes written (0 on failure).
int32_t WriteToFile(FileHandle file, const void* buffer, int32_t count);
// Moves the position to offset from the start of the file; returns the new
// position, or -1 on failure.
int32_t SetFilePosition(FileHandle file, int32_t offset);
// The file's size; -1 when the platform cannot tell it or it is 2 GiB or more.
int32_t FileSizeOf(FileHandle file);
// Closes the file; false when the platform reports failure.
bool CloseFileHandle(FileHandle file);

// True when a directory search for pattern, a folder followed by "\*.*", finds
// any entry: every existing folder but an empty drive root has entries.
bool FindFirstMatch(const char* pattern);
// True when a file or folder of exactly that name exists. Costs one lookup of
// the name, not a search of its folder.
bool NameExists(const char* path);
// True when path names a link or junction (on Windows any reparse point): a
// folder the walk must not write through.
bool IsLinkOrJunction(const char* path);
// Creates one folder; false when the platform refuses.
bool CreateOneFolder(const char* path);
