#include "platform/password.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"

void PromptForPassword() {
  // Without an owner, as the prompt is asked for from inside a walk; the dialogs
  // refuse their commands meanwhile (walkInProgress).
  ShowModalDialog(ProgramInstance(), RESOURCE_NAME(IDD_PASSWORD), nullptr, PasswordDialogProc);
}
