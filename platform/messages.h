// Message boxes and the one-message pump.
#pragma once

#include "platform/types.h"

enum MessageIcon : uint32_t {
  kIconError = 0x10,
  kIconWarning = 0x30,
  kIconInformation = 0x40,
};

// Shows a message box without owner, captioned "Quillpack 2.0 SFX" (or the
// title the program carries as string IDS_TITLE), with an OK button and the
// icon; returns when the user has dismissed it.
void ShowMessage(const char* text, uint32_t icon);
// From now on ShowMessage shows nothing: an unattended run of the stub has no
// one to read its messages.
void SilenceMessages();
// The same for a fixed text directly followed by a path ("Cannot open file " + path).
void ShowPathMessage(const char* text, const char* path, uint32_t icon);
// Keeps the calling dialog responsive while a walk runs. The walk calls it at
// the start of every entry it writes and after every window of output it hands
// to the file; the stub then removes, translates and dispatches the window
// messages waiting in the queue, once at least kPumpIntervalMs have passed since
// it last did, so that a large entry never leaves the dialog unanswered long
// enough to be marked as hung, and many small entries cost no queue check each.
void PumpWaitingMessages();
const uint32_t kPumpIntervalMs = 50;

extern const char kMessageCaption[];
