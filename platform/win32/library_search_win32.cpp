#include <windows.h>
#include <string.h>

#include "platform/library_search.h"

// Newer headers name it; the value is fixed by the system.
const DWORD kSearchSystemFolderOnly = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
const UINT kSystemPathSize = MAX_PATH;
// Room for a backslash, the longest name asked for ("SHELL32.DLL") and the terminator.
const size_t kLibraryNameRoom = 32;

typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD);
typedef BOOL(WINAPI* SetDllDirectoryProc)(LPCSTR);

// Both calls are looked up rather than imported: a system without them must
// still start the stub.
static void (*KernelProcedure(const char* name))() {
  return reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), name));
}

void RestrictLibrarySearch() {
  SetDefaultDllDirectoriesProc setDefault =
      reinterpret_cast<SetDefaultDllDirectoriesProc>(KernelProcedure("SetDefaultDllDirectories"));
  if (setDefault && setDefault(kSearchSystemFolderOnly)) return;
  // Without it, an empty DLL folder at least takes the current folder out of the
  // search; the program's folder stays in it, which LoadSystemLibrary avoids.
  SetDllDirectoryProc setFolder =
      reinterpret_cast<SetDllDirectoryProc>(KernelProcedure("SetDllDirectoryA"));
  if (setFolder) setFolder("");
}

HMODULE LoadSystemLibrary(const char* name) {
  char path[kSystemPathSize + kLibraryNameRoom];
  UINT length = GetSystemDirectoryA(path, kSystemPathSize);
  size_t nameLength = strlen(name);
  if (length == 0 || length >= kSystemPathSize || nameLength + 2 > kLibraryNameRoom) {
    return nullptr;
  }
  if (path[length - 1] != '\\') path[length++] = '\\';
  memcpy(path + length, name, nameLength + 1);
  return LoadLibraryA(path);
}
