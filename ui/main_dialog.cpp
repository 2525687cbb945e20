#include <shlobj.h>

#include "archive/paths.h"
#include "archive/target_folder.h"
#include "archive/walk.h"
#include "platform/library_search.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "resources/resource_ids.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "ui/dialogs.h"

static HWND Control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

static void ShowFolderText(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_FOLDER, extraction.targetFolder);
}

// The folder edit into targetFolder. A text longer than targetFolder holds is
// taken in its short form when that fits; otherwise it is refused (false, and
// targetFolder keeps what it held), with a message when asked: cutting it to
// fit would extract into another folder than the one shown.
static bool ReadFolderEdit(HWND dialog, bool reportRefusal) {
  HWND edit = Control(dialog, IDC_FOLDER);
  int size = GetWindowTextLengthA(edit) + 1;
  char* text = static_cast<char*>(AllocateMemory(size));
  text[GetWindowTextA(edit, text, size)] = 0;
  bool taken = TakeFolder(text);
  if (!taken && reportRefusal) ShowPathMessage("Error in directory ", text, kIconWarning);
  ReleaseMemory(text);
  return taken;
}

static void ProposeFolder() {
  // An overlong default folder is refused like any other; the current folder
  // then stands in, as it does without one.
  if (!sfxConfig.hasDefaultFolder || !TakeFolder(program.defaultFolder)) {
    TakeCurrentFolder(program.browseBuffer, kTextBufferSize);
  }
}

// The policy of the walks to come, and the check box that shows it: checked
// overwrites existing files, unchecked skips them. A hidden box is gone, and
// the policy stays as the block set it.
static void SetWritePolicy(HWND dialog, WritePolicy policy) {
  SendDlgItemMessageA(dialog, IDC_OVERWRITE, BM_SETCHECK, policy == kOverwrite, 0);
  extraction.writePolicy = policy;
}

static void StartMainDialog(HWND dialog) {
  SetClassLongA(dialog, GCL_HICON,
                reinterpret_cast<LONG>(LoadIconA(ProgramInstance(), RESOURCE_NAME(IDI_PROGRAM))));
  SetFocus(Control(dialog, IDC_FOLDER));
  if (!sfxConfig.fileListEnabled) {
    ShowWindow(Control(dialog, IDC_FILELIST), SW_HIDE);
    ShowWindow(Control(dialog, IDC_HINT_FILELIST), SW_HIDE);
  }
  ProposeFolder();
  ShowFolderText(dialog);
  SendDlgItemMessageA(dialog, IDC_FOLDER, EM_SETSEL, 0, 0x7FFF);
  SetWritePolicy(dialog, sfxConfig.writePolicy);
  if (sfxConfig.hideOverwriteOption) DestroyWindow(Control(dialog, IDC_OVERWRITE));
  SetDlgItemTextA(dialog, IDC_INTRO, program.introText);
  CenterWindow(dialog);
  // The edit keeps the text as shown, a trailing backslash included.
  ReadFolderEdit(dialog, false);
  StripBackslash(extraction.targetFolder);
  ListArchive(dialog, IDC_ENTRIES);
  if (sfxConfig.fileListEnabled) {
    ShowWindow(Control(dialog, IDC_ENTRIES_SPARE), SW_HIDE);
  } else {
    ShowWindow(Control(dialog, IDC_ENTRIES), SW_HIDE);
    ListArchive(dialog, IDC_ENTRIES_SPARE);
  }
}

// The folder edit as an extraction takes it, from here or from the file list: one
// trailing backslash removed, an empty text replaced by the current folder, which
// the edit then shows. False when the text is refused. The folder shown is the
// folder used.
static bool TakeFolderEdit(HWND dialog) {
  if (!ReadFolderEdit(dialog, true)) return false;
  StripBackslash(extraction.targetFolder);
  if (extraction.targetFolder[0] == 0) {
    TakeCurrentFolder(program.browseBuffer, kTextBufferSize);
    ShowFolderText(dialog);
  }
  return true;
}

static void ExtractAll(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_ENTRIES, LB_SETSEL, TRUE, -1);
  ShowWindow(Control(dialog, IDC_ENTRIES_SPARE), SW_HIDE);
  ShowWindow(Control(dialog, IDC_ENTRIES), SW_SHOW);
  if (!TakeFolderEdit(dialog)) return;
  ExtractArchive(dialog, IDC_ENTRIES);
  // The run command starts once the dialog is gone.
  if (extraction.allExtracted) EndDialog(dialog, RESULT_EXTRACTED);
}

static void ChooseEntries(HWND dialog) {
  if (!TakeFolderEdit(dialog)) return;
  if (ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_FILELIST), dialog, FileListDialogProc) ==
      RESULT_EXTRACTED) {
    EndDialog(dialog, RESULT_EXTRACTED_IN_FILELIST);
  }
}

static void ToggleWritePolicy(HWND dialog) {
  SetWritePolicy(dialog, extraction.writePolicy == kOverwrite ? kSkipExisting : kOverwrite);
}

static void BrowseForFolder(HWND dialog) {
  ReadFolderEdit(dialog, false);
  // The folder so far: at most kFolderLimit characters and the terminator.
  memcpy(program.browseBuffer, extraction.targetFolder, kFolderLimit + 1);
  HMODULE shellLibrary = LoadSystemLibrary("SHELL32.DLL");
  BROWSEINFOA browseInfo = {};
  browseInfo.hwndOwner = dialog;
  browseInfo.lpszTitle = "Quillpack SFX";
  browseInfo.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST item = SHBrowseForFolderA(&browseInfo);
  if (item) {
    SHGetPathFromIDListA(item, program.browseBuffer);
    ILFree(item);
    // A path that does not fit even in short form is refused: the edit and
    // targetFolder keep what they had, as after a cancel.
    if (TakeFolder(program.browseBuffer)) {
      ShowFolderText(dialog);
    } else {
      ShowPathMessage("Error in directory ", program.browseBuffer, kIconWarning);
    }
  }
  FreeLibrary(shellLibrary);
}

// Returns the dialog procedure's result: 1 after Cancel, otherwise 0.
static INT_PTR HandleMainCommand(HWND dialog, WORD command) {
  // A command that the walk's message pump, its password prompt or one of its
  // message boxes lets through must neither start a second walk nor end the
  // dialog. The check box stays live: it only sets the policy of the next entry.
  if (extraction.walkInProgress && command != IDC_OVERWRITE) return 0;
  switch (command) {
    case IDC_EXTRACT:
      ExtractAll(dialog);
      break;
    case IDC_CANCEL:
      EndDialog(dialog, RESULT_CANCELLED);
      return 1;
    case IDC_FILELIST:
      ChooseEntries(dialog);
      break;
    case IDC_OVERWRITE:
      ToggleWritePolicy(dialog);
      break;
    case IDC_BROWSE:
      BrowseForFolder(dialog);
      break;
  }
  return 0;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      StartMainDialog(dialog);
      // 0 keeps the focus on the folder edit.
      return 0;
    case WM_COMMAND:
      return HandleMainCommand(dialog, LOWORD(wParam));
  }
  return 0;
}
