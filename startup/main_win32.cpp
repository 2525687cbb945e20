// The stub's entry point. The stub links no C runtime: the process starts here.
#include <windows.h>

#include "archive/code_pages.h"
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
  // Before the block's texts and the archive's names are read in them.
  StartSystemCodePages();
  // Everything else happens inside the main dialog; its result tells nothing
  // that shutting down needs.
  if (StartUp()) {
    PrepareDefaultFolder();
    ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_MAIN), nullptr, MainDialogProc);
  }
  ShutDown();
  EndExtraction();
  ExitProcess(0);
}
