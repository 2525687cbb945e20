/*
 * Sets up and tears down the run-wide record program. StartUp allocates the four text buffers,
 * fills programPath, opens the program's own file into archiveCursor.file, and only then builds
 * the CRC table and reads the configuration block. ShutDown closes the file and ends the CRC table
 * only when the file was open, removes an unused private folder and frees the buffers.
 */
#include "startup/startup.h"

#include "archive/cursor.h"
#include "archive/walk.h"
#include "integrity/crc32.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "startup/config_block.h"
#include "startup/private_folder.h"

// Zero until StartUp: only StartUp and what runs after it use the record.
Program program;

static char* AllocateText(uint32_t size = kTextBufferSize) {
  char* text = static_cast<char*>(AllocateMemory(size));
  // Each buffer starts as an empty text, so one read before anything fills it is empty.
  text[0] = 0;
  return text;
}

void AllocateSharedBuffers() {
  program.browseBuffer = AllocateText();
  program.defaultFolder = AllocateText();
  program.runCommand = AllocateText();
  program.introText = AllocateText(kIntroTextSize);
}

static void FreeText(char*& text) {
  ReleaseMemory(text);
  // The field no longer points at the released block.
  text = nullptr;
}

// One call a buffer: a table of their addresses would be initialised data.
void FreeSharedBuffers() {
  FreeText(program.browseBuffer);
  FreeText(program.defaultFolder);
  FreeText(program.runCommand);
  FreeText(program.introText);
}

bool StartUp() {
  AllocateSharedBuffers();
  GetProgramPath(program.programPath, kTextBufferSize);
  archiveCursor.file = OpenFileForReading(program.programPath);
  if (archiveCursor.file == kInvalidFile) {
    ShowPathMessage("Cannot open file ", program.programPath, kIconError);
    // The buffers stay allocated here; StubEntry still calls ShutDown after this run, which frees
    // them and skips the close because the file is invalid.
    return false;
  }
  StartCrcTable();
  ReadConfigBlock();
  return true;
}

uint32_t ExitCodeWithoutExtraction() {
  return extraction.archiveUnreadable || extraction.entriesLeft ? kSfxExitFailed
                                                                : kSfxExitCancelled;
}

void ShutDown() {
  if (archiveCursor.file != kInvalidFile) {
    if (!CloseFileHandle(archiveCursor.file)) {
      ShowPathMessage("Cannot close file ", program.programPath, kIconError);
    }
    archiveCursor.file = kInvalidFile;
    EndCrcTable();
  }
  ReleasePrivateFolder();
  FreeSharedBuffers();
}
