// The switches a deployment script may give the stub. Without arguments the
// program runs as it always did; nothing but these switches is read.
#pragma once

#include "platform/types.h"

// What the command line asks for.
struct Invocation {
  // /S: no dialog and no message box; everything is extracted into the default folder.
  bool unattended;
  // /?: the box that lists the switches and the exit codes.
  bool usageWanted;
  // An argument that is none of the switches.
  bool misunderstood;
  // /D=: the target folder, everything behind "=" to the end of the line (blanks
  // inside included, no quotes, blanks at its end left out); null without the switch.
  const char* folder;
  uint32_t folderLength;
};
extern Invocation invocation;

// Reads the process's command line as Windows gives it: the program's name
// (in double quotes when it holds blanks), then the arguments.
void ReadCommandLine(const char* commandLine);

// The text of the box that /? shows, and that a command line not understood
// shows when the run is not unattended.
extern const char kUsageText[];
