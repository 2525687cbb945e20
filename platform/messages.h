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
// Removes, translates and dispatches one waiting window message, if there is one.
void PumpOneMessage();

extern const char kMessageCaption[];
