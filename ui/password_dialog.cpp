#include "platform/user_side.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"

// password: the buffer PromptForPassword was given, kept with the dialog until
// the user confirms.
static void StartPasswordPrompt(HWND dialog, LPARAM password) {
  SetWindowLongPtrA(dialog, DWLP_USER, password);
  CenterWindow(dialog);
  SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
}

static void TakePassword(HWND dialog) {
  char* password = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // At most 79 characters and the terminator.
  UINT length = GetDlgItemTextA(dialog, IDC_PASSWORD, password, kPasswordSize);
  password[length] = 0;
  EndDialog(dialog, RESULT_PASSWORD_TAKEN);
}

// The prompt can only be left by confirming it: it has no close box, and Esc
// (IDCANCEL) is ignored.
INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      StartPasswordPrompt(dialog, lParam);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_OK) TakePassword(dialog);
      break;
  }
  // Also after WM_INITDIALOG, so that the focus given to the edit stays.
  return 0;
}
