// The stub's entry point. The stub links no C runtime: the process starts here.
#include <windows.h>

#include "archive/walk.h"
#include "platform/library_search.h"
#include "resources/resource_ids.h"
#include "startup/private_folder.h"
#include "startup/startup.h"
#include "ui/dialogs.h"

extern "C" void StubEntry() {
  // Before anything loads a library: the stub usually runs from a folder where
  // anyone can leave a file beside it.
  RestrictLibrarySearch();
  StartExtraction();
  // The program's own file that cannot be opened fails the run.
  uint32_t exitCode = kSfxExitFailed;
  if (StartUp()) {
    PrepareDefaultFolder();
    // Everything else happens inside the main dialog, which ends either after a
    // complete extraction or when the user leaves it.
    INT_PTR result =
        ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_MAIN), nullptr, MainDialogProc);
    bool completed = result == RESULT_EXTRACTED || result == RESULT_EXTRACTED_IN_FILELIST;
    exitCode = completed ? kSfxExitCompleted : ExitCodeWithoutExtraction();
  }
  ShutDown();
  EndExtraction();
  ExitProcess(exitCode);
}
