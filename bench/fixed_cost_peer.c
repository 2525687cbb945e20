// The bare dialog of bench/fixed-cost: what any Win32 program pays to show a
// dialog like the stub's main dialog and, after its work, a message box. No C
// runtime, like the stub: the process starts at PeerEntry, imports kernel32 and
// user32 only, and does nothing before its dialog but create it.
//
// Extract (1) stands for the stub's walk over a one-entry archive: it writes the
// file "one" (one byte, "x") into the current folder, as the stub extracts the
// bench's archive, and then shows the stub's closing message box; OK there ends
// the dialog. Cancel (2) ends it at once.
#include <windows.h>

#define PEER_DIALOG 1

static void WriteEntry(void) {
  HANDLE file =
      CreateFileA("one", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD written;
  if (file == INVALID_HANDLE_VALUE) return;
  WriteFile(file, "x", 1, &written, NULL);
  CloseHandle(file);
}

static INT_PTR CALLBACK PeerDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  // TRUE: the first control with a tab stop, the folder edit, takes the focus.
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      WriteEntry();
      MessageBoxA(NULL, "All files have been extracted successful.", "Quillpack 2.0 SFX",
                  MB_OK | MB_ICONINFORMATION);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

void PeerEntry(void) {
  DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(PEER_DIALOG), NULL, PeerDialog, 0);
  ExitProcess(0);
}
