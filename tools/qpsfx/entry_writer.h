// qpsfx create: the sources packed on several threads and written in their
// fixed order, with a progress line on a terminal.
#pragma once

#include <stddef.h>

#include <vector>

#include "tools/qpsfx/entry_packer.h"
#include "tools/qpsfx/sfx_writer.h"
#include "tools/qpsfx/source_collector.h"
#include "tools/qpsfx/zip_crypt.h"

struct WriteOptions {
  size_t jobs;   // threads that compress; 1 packs each entry on this thread
  bool quiet;    // no progress line
  bool verbose;  // a line for every entry written
};

// Writes every source as an entry, local header and data, and adds its central
// record; the random bytes of the encryption headers are drawn in entry order,
// so that a seed gives the same file whatever the threads. Refuses (see
// refusal.h) the first entry that fails.
void WriteEntries(const std::vector<Source>& sources, const PackSettings& settings,
                  HeaderRandom& random, SfxWriter& writer, const WriteOptions& options);
