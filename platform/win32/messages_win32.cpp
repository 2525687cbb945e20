#include <windows.h>

#include "platform/messages.h"

void ShowMessage(const char* text, uint32_t icon) {
  MessageBoxA(nullptr, text, kMessageCaption, MB_OK | icon);
}

// The tick count costs no call to the window system, so asking it for every
// window of output is cheap; the queue is read only when it is due. A message
// that regenerates itself (a paint left unvalidated) cannot hold the walk: at
// most kMessagesPerPump are handled each time.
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
