// qpsfx create: one source packed into an entry (read, compressed, encrypted),
// ready to be written; safe to run on several threads at once.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <array>
#include <memory>
#include <string>

#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/sfx_writer.h"
#include "tools/qpsfx/source_collector.h"
#include "tools/qpsfx/zip_format.h"

struct PackSettings {
  int level;
  bool best;
  int iterations;
  std::string password;
  bool fixedTime;
  DosDateTime time;
  // Files larger than this are streamed: read in pieces and deflated with zlib
  // through a temporary file, never held whole in memory. Smaller files are
  // deflated whole in memory (libdeflate, zopfli), which compresses better.
  uint64_t streamAbove;
};

// The largest file packed whole in memory: some 100 MiB for the file,
// libdeflate's output and state. With --best, zopfli's output and state come on
// top (some 96 MiB on random data), so a smaller size holds there.
const uint64_t kDefaultStreamAbove = uint64_t(48) << 20;
const uint64_t kBestStreamAbove = uint64_t(16) << 20;

// The random bytes of one entry's encryption header.
typedef std::array<unsigned char, 11> EncryptionHeaderRandom;

struct PackedEntry {
  EntryFields fields;
  std::string data;  // the entry's data, unless streamed
  uint64_t inputSize = 0;
  // A streamed entry: its deflated data in a temporary file, or, when stored,
  // none (the source is read again as it is written); it is encrypted as it
  // is written.
  bool streamed = false;
  std::shared_ptr<FILE> deflated;
  EncryptionHeaderRandom headerRandom{};
  // Set when packing was refused; the refusal is rethrown by the thread that writes.
  bool failed = false;
  Refusal refusal;
};

PackedEntry PackSource(const Source& source, const PackSettings& settings,
                       const EncryptionHeaderRandom& headerRandom);

// Writes the data of a streamed entry; refuses (see refusal.h) a source that
// changed since it was packed.
void WriteStreamedData(const PackedEntry& packed, const Source& source,
                       const PackSettings& settings, SfxWriter& writer);
