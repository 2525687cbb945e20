#include <windows.h>
#include <shellapi.h>

#include "platform/system.h"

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
