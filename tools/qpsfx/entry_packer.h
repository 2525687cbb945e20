// qpsfx create: one source packed into an entry (read, compressed, encrypted),
// ready to be written; safe to run on several threads at once.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/source_collector.h"
#include "tools/qpsfx/zip_format.h"

struct PackSettings {
  int level;
  bool best;
  int iterations;
  std::string password;
  bool fixedTime;
  DosDateTime time;
};

// The random bytes of one entry's encryption header.
typedef std::array<unsigned char, 11> EncryptionHeaderRandom;

struct PackedEntry {
  EntryFields fields;
  std::string data;
  uint64_t inputSize = 0;
  // Set when packing was refused; the refusal is rethrown by the thread that writes.
  bool failed = false;
  Refusal refusal;
};

PackedEntry PackSource(const Source& source, const PackSettings& settings,
                       const EncryptionHeaderRandom& headerRandom);
