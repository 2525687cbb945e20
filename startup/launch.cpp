/*
 * Builds the program and parameter texts from the block's run command and starts the program after
 * a complete extraction. ExpandCommandPart splits runCommand at its first '|', counts the "##"
 * placeholders to size one heap block, and then copies the part with targetFolder in place of each
 * "##". LaunchAfterExtraction expands both parts, starts the program, waits for it only in setup
 * mode, and releases both texts.
 */
#include "startup/launch.h"

#include <string.h>

#include "archive/code_pages.h"
#include "archive/paths.h"
#include "archive/walk.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/user_side.h"
#include "resources/resource_ids.h"
#include "startup/config_block.h"
#include "startup/private_folder.h"
#include "startup/startup.h"

char* ExpandCommandPart(int32_t which) {
  // targetFolder has room for the backslash even behind 255 characters.
  AppendBackslash(extraction.targetFolder);
  const char* command = program.runCommand;
  uint16_t length = TextLength(command);
  const char* bar = nullptr;
  // In a double-byte code page '|' (0x7C) may be the second byte of a character.
  for (int32_t i = 0; i < length && !bar; i = NextCharacterAt(command, i)) {
    if (command[i] == '|') bar = command + i;
  }
  const char* part = command;
  uint16_t partLength = 0;
  if (which == kCommandProgram) {
    partLength = bar ? static_cast<uint16_t>(bar - command) : length;
  } else if (bar) {
    part = bar + 1;
    partLength = static_cast<uint16_t>(command + length - part);
  }

  uint32_t folderLength = TextLength(extraction.targetFolder);
  uint32_t placeholders = 0;
  for (uint16_t i = 0; i + 1 < partLength; ++i) {
    if (part[i] == '#' && part[i + 1] == '#') {
      ++placeholders;
      ++i;
    }
  }
  // The block holds the part's bytes, folderLength for each placeholder and a terminator; e.g.
  // "##setup.exe" (11 bytes, one placeholder) with folder "C:\T\" (5) gets 17 bytes, of which 15
  // are used, because each "##" drops its own two bytes.
  char* out = static_cast<char*>(AllocateMemory(partLength + placeholders * folderLength + 1));
  uint32_t outLength = 0;
  for (uint16_t i = 0; i < partLength; ++i) {
    // Pairs are matched left to right exactly as in the counting loop, so the text always fits;
    // "###" becomes the folder followed by one '#'.
    if (i + 1 < partLength && part[i] == '#' && part[i + 1] == '#') {
      memcpy(out + outLength, extraction.targetFolder, folderLength);
      outLength += folderLength;
      ++i;
    } else {
      out[outLength++] = part[i];
    }
  }
  out[outLength] = 0;
  ToShortPath(out, outLength);
  return out;
}

uint32_t LaunchAfterExtraction() {
  if (!sfxConfig.hasRunCommand) return kSfxExitCompleted;
  char* programName = ExpandCommandPart(kCommandProgram);
  char* parameters = ExpandCommandPart(kCommandParameters);
  uint32_t exitCode = kSfxExitCompleted;
  if (!(sfxConfig.recordSwitches & kSetupModeSwitch)) {
    StartProgram(programName, parameters, nullptr, nullptr);
  } else {
    if (!StartProgram(programName, parameters, extraction.targetFolder, &exitCode)) {
      ShowPathMessage("Cannot start program ", programName, kIconError);
      exitCode = kSfxExitFailed;
    }
    RemovePrivateFolderAfterSetup();
  }
  ReleaseMemory(parameters);
  ReleaseMemory(programName);
  return exitCode;
}
