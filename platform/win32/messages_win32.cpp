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

void PumpOneMessage() {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
