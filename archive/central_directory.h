// The central directory, consulted only for an entry whose local header defers
// its sizes to a data descriptor behind its data: a forward walk cannot tell
// where such an entry's data ends, but the entry's central record can.
#pragma once

#include "archive/cursor.h"
#include "platform/types.h"

// Where the central directory stands in the program's file, found through the
// end record at the first lookup of a walk.
struct CentralDirectory {
  // Position of the first central record; 0 before the first lookup, -1 when
  // there is no end record to find it by.
  int32_t start;
  int32_t end;
  // The position of a local header minus the offset its central record gives:
  // offsets count from wherever the archive was made, positions from the file's
  // start. Any offset may stand in a damaged record: the sums wrap, unsigned.
  uint32_t shift;
  // Where the next lookup starts: records usually follow the local headers' order.
  int32_t next;
};

// Nothing looked up yet.
inline void StartCentralDirectory(CentralDirectory& directory) { directory = CentralDirectory(); }

// Puts the CRC-32 and both sizes that the central record of the entry whose
// local header stands at entryPos gives into header. False when no record
// names that header, or the central directory cannot be read. Moves the file
// position of the archive cursor's file.
bool TakeSizesFromCentralRecord(CentralDirectory& directory, int32_t entryPos,
                                LocalFileHeader& header);

// An entry that sets bit 3 and leaves its sizes zero cannot be delimited from its
// local header: taken as it stands, it would pass for an empty file, and a walk
// would go on inside its data (where a ZIP stored in it would pass for entries).
// For such an entry, whose local header at entryPos was read last, the sizes and
// CRC-32 of its central record go into localHeader, and the data descriptor
// behind its data must give the same. Returns the length of that descriptor,
// which the step to the next header adds; 0 for an entry that gives its sizes;
// -1 when the entry cannot be delimited (no central record, or a descriptor
// that says otherwise): nothing behind it can be trusted.
int32_t StepOverDeferredSizes(CentralDirectory& directory, int32_t entryPos);
