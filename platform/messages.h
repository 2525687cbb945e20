// The core's messages: the stock caption, and a message that names a path.
#pragma once

#include "platform/types.h"
#include "platform/user_side.h"

// Shows a fixed text directly followed by a path ("Cannot open file " + path).
void ShowPathMessage(const char* text, const char* path, uint32_t icon);

// The caption of every message box, unless the program carries a title of its own.
extern const char kMessageCaption[];
