/*
 * Joins a fixed message text and a path into one heap block sized for both plus a terminator,
 * shows it through ShowMessage with the given icon, then releases the block.
 */
#include "platform/messages.h"

#include <string.h>

#include "platform/memory.h"

const char kMessageCaption[] = "Quillpack 2.0 SFX";

void ShowPathMessage(const char* text, const char* path, uint32_t icon) {
  size_t textLength = strlen(text);
  size_t pathLength = strlen(path);
  char* message = static_cast<char*>(AllocateMemory(textLength + pathLength + 1));
  // The path's copy below brings the terminator.
  memcpy(message, text, textLength);  // NOLINT(bugprone-not-null-terminated-result)
  memcpy(message + textLength, path, pathLength + 1);
  ShowMessage(message, icon);
  ReleaseMemory(message);
}
