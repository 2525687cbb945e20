// The stub's entry point. The stub links no C runtime: the process starts here.
#include <windows.h>

#include "archive/code_pages.h"
#include "archive/walk.h"
#include "platform/library_search.h"
#include "platform/user_side.h"
#include "resources/resource_ids.h"
#include "startup/command_line.h"
#include "startup/launch.h"
#include "startup/private_folder.h"
#include "startup/startup.h"
#include "startup/unattended.h"
#include "ui/dialogs.h"

// An unattended run keeps its entry list in a list box that never shows: the
// child of a message-only window, which no window list and no screen holds.
static HWND CreateHiddenEntryList() {
  HWND host =
      CreateWindowExA(0, "STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "LISTBOX", nullptr, WS_CHILD | LBS_SORT | LBS_MULTIPLESEL, 0, 0, 0, 0, host,
                  reinterpret_cast<HMENU>(IDC_ENTRIES), nullptr, nullptr);
  return host;
}

// Extracts, through the main dialog or unattended, and returns the run's exit code.
static uint32_t Extract() {
  bool completed;
  if (invocation.unattended) {
    HWND host = CreateHiddenEntryList();
    completed = ExtractUnattended(host);
    DestroyWindow(host);
  } else {
    // The dialog ends either after a complete extraction or when the user leaves it.
    INT_PTR result =
        ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_MAIN), nullptr, MainDialogProc);
    // A dialog that could not be created is no choice of the user's.
    if (result < 0) return kSfxExitFailed;
    completed = result == RESULT_EXTRACTED || result == RESULT_EXTRACTED_IN_FILELIST;
  }
  return completed ? LaunchAfterExtraction() : ExitCodeWithoutExtraction();
}

// The run over the program's own file; its exit code.
static uint32_t RunFromOwnFile() {
  // The program's own file that cannot be opened fails the run.
  if (!StartUp()) return kSfxExitFailed;
  if (!TakeFolderSwitch()) PrepareDefaultFolder();
  return Extract();
}

extern "C" void StubEntry() {
  // Before anything loads a library: the stub usually runs from a folder where
  // anyone can leave a file beside it.
  RestrictLibrarySearch();
  StartExtraction();
  // Before the block's texts and the archive's names are read in them.
  StartSystemCodePages();
  ReadCommandLine(GetCommandLineA());
  if (invocation.unattended) SilenceMessages();
  uint32_t exitCode;
  if (invocation.usageWanted || invocation.misunderstood) {
    ShowMessage(kUsageText, kIconInformation);
    exitCode = invocation.misunderstood ? kSfxExitFailed : kSfxExitCompleted;
  } else {
    exitCode = RunFromOwnFile();
    ShutDown();
  }
  EndExtraction();
  ExitProcess(exitCode);
}
