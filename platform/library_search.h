// Where the stub's process looks for libraries. Self-extracting files are run
// from folders where others can leave files (a browser's downloads, the temporary
// folder); a library found there under a system library's name would run inside
// the stub. Win32 only.
#pragma once

#include <windows.h>

// Narrows the search for libraries named without a path to the system folder,
// for the stub and for every system library it uses from here on. Runs first
// thing, before anything loads a library.
void RestrictLibrarySearch();
// Loads a library of the system folder by its file name, by its full path there,
// so that no other folder is searched whatever the system supports.
HMODULE LoadSystemLibrary(const char* name);
