// A library planted beside an SFX file under a system library's name (version.dll,
// uxtheme.dll, ...). Should a process load it, it writes "<its file name>.loaded"
// beside itself from DllMain, so a scenario sees that it ran. It imports from
// kernel32 only and links no C runtime, so it loads wherever it is found.
#include <windows.h>

extern "C" BOOL WINAPI PlantedMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH + 8];
  DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcpyA(path + length, ".loaded");
  HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(marker, "loaded\n", 7, &written, nullptr);
    CloseHandle(marker);
  }
  return TRUE;
}
