/*
 * Walks the opened SFX from its archive base and records each local header with its absolute
 * position and the name bytes actually read, stepping the shared archive cursor from header to
 * header.
 */
#include "tests/unit/support/header_walk.h"

#include "platform/files.h"
#include "startup/config_block.h"
#include "startup/startup.h"

std::vector<WalkedEntry> WalkLocalHeaders(int limit) {
  std::vector<WalkedEntry> entries;
  StartArchiveCursor(sfxConfig.archiveBase);
  while (static_cast<int>(entries.size()) <= limit && ReadLocalHeader()) {
    WalkedEntry entry;
    entry.position = archiveCursor.archivePos;
    entry.header = archiveCursor.localHeader;
    std::string name(archiveCursor.localHeader.nameLength, '\0');
    // A short read shrinks the name to the bytes the file delivered.
    name.resize(static_cast<size_t>(
        ReadFromFile(archiveCursor.file, &name[0], archiveCursor.localHeader.nameLength)));
    entry.name = name;
    entries.push_back(entry);
    SeekArchive(NextHeaderPosition(entry.position));
  }
  return entries;
}
