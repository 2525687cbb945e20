#include "platform/password.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"

void PromptForPassword(char* password) {
  // Without an owner, as the prompt is asked for from inside a walk; the dialogs
  // refuse their commands meanwhile (walkInProgress). The dialog receives the
  // buffer to fill as its creation parameter.
  ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_PASSWORD), nullptr, PasswordDialogProc,
                  reinterpret_cast<LPARAM>(password));
}
