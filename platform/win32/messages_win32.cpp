#include <windows.h>

#include "platform/messages.h"
#include "resources/resource_ids.h"

// Holds a title of up to 127 UTF-16 units in any ANSI code page, terminator included.
const int kTitleBufferSize = 256;

static bool messagesSilenced = false;

void SilenceMessages() { messagesSilenced = true; }

void ShowMessage(const char* text, uint32_t icon) {
  if (messagesSilenced) return;
  // A distributor's title, when the program carries one, in place of the stock caption.
  char title[kTitleBufferSize];
  const char* caption = kMessageCaption;
  if (LoadStringA(GetModuleHandleA(nullptr), IDS_TITLE, title, kTitleBufferSize) > 0) {
    caption = title;
  }
  MessageBoxA(nullptr, text, caption, MB_OK | icon);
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
