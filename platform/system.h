// The process and its surroundings.
#pragma once

#include "platform/types.h"

// Full path of the program's own executable file; returns its length.
uint32_t GetProgramPath(char* buffer, uint32_t size);
// The current folder of the process, zero-terminated (at most size - 1 characters).
void GetCurrentFolder(char* buffer, uint32_t size);
// The system's temporary folder, ending in a backslash.
void GetTempFolder(char* buffer, uint32_t size);
// A number that differs from one run to the next, for names of new folders;
// nothing relies on it being unpredictable.
uint32_t RandomNumber();
// Removes the folder when it holds nothing; a folder with anything in it stays.
void RemoveEmptyFolder(const char* path);
// Removes the folder (a path ending in a backslash) with everything below it.
// Links and junctions inside are removed themselves, never followed.
void RemoveFolderTree(const char* path);
// Replaces text, in place, by its short (8.3) form when the path exists and that
// form is shorter; otherwise leaves it unchanged. size is the text's length.
void ToShortPath(char* text, uint32_t size);
