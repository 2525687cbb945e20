// What a host program (qpsfx, the unit tests) sets up around the POSIX seam:
// the program's own path, the dialog object that holds the entry lists, and
// faults that tests inject into the file services.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// The path GetProgramPath reports: the SFX file the host works on.
void SetProgramPath(const std::string& path);

// Turns a Windows path into the POSIX path it stands for ('\' becomes '/').
std::string ToPosixPath(const char* path);

// An entry list: sorted, duplicates kept, with a selection flag and item data
// per item. Names added wait in pending until the next list operation, or
// ListAddDone, merges them in: names, selected and itemData are read directly
// only after that.
struct EntryListModel {
  std::vector<std::string> names;
  std::vector<bool> selected;
  std::vector<int32_t> itemData;
  struct PendingItem {
    std::string name;
    int32_t itemData;
  };
  std::vector<PendingItem> pending;
};

// Stands for a dialog: the two entry lists that a dialog may hold, IDC_ENTRIES and
// IDC_ENTRIES_SPARE.
struct DialogLists {
  EntryListModel entries;
  EntryListModel spareEntries;
};

// Faults the file services inject while set; all off by default.
struct PosixFaults {
  bool failClose = false;        // CloseFileHandle on an output file reports failure
  int32_t shortWriteLimit = -1;  // when >= 0: each write stores at most this many bytes
  std::string refuseFolder;      // CreateOneFolder refuses a path that ends with this text
  bool failTemporary = false;    // CreateTemporaryFile fails
  bool failMove = false;         // MoveOverFile fails
  int32_t foldersTaken = 0;      // the next this many CreateOneFolder calls fail, the name taken
  std::string nameAppears;       // when set: the next CreateNewFile finds a file of its name
                                 // holding this text, made just before it
};
extern PosixFaults posixFaults;
void ResetPosixFaults();

// How the file services treat the host's disk; set by the host program.
struct PosixOutputMode {
  // Output files are a sink that keeps nothing: no file exists, and folders
  // exist only as the walk makes them, on no disk. Serves a test that decodes
  // without writing.
  bool discard = false;
  // When set, no symbolic link at or below this folder is followed on the way to
  // a file or folder (the folder itself may be a link): a path through one
  // counts as missing and cannot be made.
  std::string confinedTo;
};
extern PosixOutputMode posixOutputMode;

// Called after every read from a file with that file, while set: the host's
// progress line follows the archive through it, within an entry too.
extern void (*posixAfterRead)(FileHandle file);
// The position of the file, -1 when the system cannot tell it.
int64_t CurrentFilePosition(FileHandle file);

// errno of the last file service that failed for a reason the system gave, 0
// when none since the last TakeLastFileError.
int TakeLastFileError();

// Opens folder (a POSIX path) as a descriptor for the *at calls (O_PATH). Below
// posixOutputMode.confinedTo, every component after that folder is opened
// relative to its parent without following links, so a link or a missing folder
// there gives -1; the confining folder itself, and folders outside it, are opened
// as named. The caller closes the descriptor.
int OpenFolderBeneath(const std::string& folder);

// The temporary file being written, if any, removed; safe inside a signal handler.
void RemoveTemporaryFileInFlight();
// Called first by the handler of an interruption: true when a file is being
// made right now, and the interruption then waits until it is noted (the maker
// ends the process by EndByInterruption); false when the handler may go on.
bool DeferInterruption(int signal);
// Removes the file in flight and ends the process as a death by signal would.
[[noreturn]] void EndByInterruption(int signal);
// Another temporary file of the host program that an interruption must remove;
// nullptr forgets it.
void SetTemporaryFileInFlight(const char* path);
