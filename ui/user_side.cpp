// The stub's user side: message boxes, the message pump of a running walk, the
// password dialog and the shell's "open" action.
#include "platform/user_side.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/messages.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"

// Holds a title of up to 127 UTF-16 units in any ANSI code page, terminator included.
const int kTitleBufferSize = 256;
// The least time between two looks at the message queue during a walk: short
// enough that a large entry never leaves the dialog unanswered long enough to
// be marked as hung, long enough that many small entries cost no look each.
const uint32_t kPumpIntervalMs = 50;

static bool messagesSilenced = false;

void SilenceMessages() { messagesSilenced = true; }

// A message box without owner, captioned "Quillpack 2.0 SFX" (or the title the
// program carries as string IDS_TITLE), with an OK button and the icon.
void ShowMessage(const char* text, uint32_t icon) {
  if (messagesSilenced) return;
  // A distributor's title, when the program carries one, in place of the stock caption.
  char title[kTitleBufferSize];
  const char* caption = kMessageCaption;
  if (LoadStringA(GetModuleHandleA(nullptr), IDS_TITLE, title, kTitleBufferSize) > 0) {
    caption = title;
  }
  MessageBoxA(nullptr, text, caption, MB_OK | icon);
}

// Removes, translates and dispatches the window messages waiting in the queue,
// once at least kPumpIntervalMs have passed since it last did. The tick count
// costs no call to the window system, so asking it for every window of output
// is cheap; the queue is read only when it is due. A message that regenerates
// itself (a paint left unvalidated) cannot hold the walk: at most
// kMessagesPerPump are handled each time.
void PumpWaitingMessages() {
  const int32_t kMessagesPerPump = 64;
  static DWORD lastPump;
  DWORD now = GetTickCount();
  if (now - lastPump < kPumpIntervalMs) return;
  lastPump = now;
  MSG message;
  for (int32_t handled = 0;
       handled < kMessagesPerPump && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++handled) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void PromptForPassword(char* password) {
  // Without an owner, as the prompt is asked for from inside a walk; the dialogs
  // refuse their commands meanwhile (walkInProgress). The dialog receives the
  // buffer to fill as its creation parameter.
  ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_PASSWORD), nullptr, PasswordDialogProc,
                  reinterpret_cast<LPARAM>(password));
}

bool StartProgram(const char* program, const char* parameters, const char* folder,
                  uint32_t* exitCode) {
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  // The shell shows no error box of its own: an unattended run shows nothing, and
  // setup mode says itself what could not be started.
  info.fMask = SEE_MASK_FLAG_NO_UI | (folder ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = "open";
  info.lpFile = program;
  info.lpParameters = parameters;
  info.lpDirectory = folder;
  info.nShow = SW_SHOW;
  if (!ShellExecuteExA(&info)) return false;
  // A document handed to a program that was running already leaves no process
  // to wait for.
  if (!folder || !info.hProcess) return true;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  *exitCode = code;
  return true;
}
