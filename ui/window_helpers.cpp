/*
 * Runs dialog templates modally and moves windows to the middle of the full primary screen, not
 * its work area.
 */
#include "ui/dialogs.h"
#include "ui/window_math.h"

INT_PTR ShowModalDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter) {
  return DialogBoxParamA(instance, templateName, owner, procedure, parameter);
}

void CenterWindow(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  int32_t x = CenteredOrigin(GetSystemMetrics(SM_CXSCREEN), rect.left, rect.right);
  int32_t y = CenteredOrigin(GetSystemMetrics(SM_CYSCREEN), rect.top, rect.bottom);
  // SWP_NOSIZE makes the zero width and height ignored.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
