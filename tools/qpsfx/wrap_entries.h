// The entries of a ZIP archive as qpsfx wrap copies them: each one checked
// against what the stub extracts, its local header, data and data descriptor
// located in the input, and all of them in the order the stub meets them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/qpsfx/zip_reader.h"

// One entry as it will be copied: where its pieces stand in the input.
struct LocalEntry {
  const CentralEntry* central = nullptr;
  std::string header;      // the local header with name and extra field
  std::string descriptor;  // the data descriptor as it stands, if any
  size_t headerAt = 0;
  size_t dataAt = 0;          // after name and extra field
  size_t dataEnd = 0;         // after the compressed data
  size_t descriptorSize = 0;  // with or without its signature, 0 for none
  bool rewriteSizes = false;
  uint64_t newOffset = 0;
};

// Every entry of the directory checked and located; refuses (see refusal.h) one
// the stub cannot extract. Warns (unless quiet) about names the stub or Windows
// may refuse.
std::vector<LocalEntry> LocateEntries(const InputFile& input, const ZipDirectory& directory,
                                      bool quiet);

// The entries in the order the stub meets them, that of their local headers;
// refused when one header lies inside the data of the entry before it.
std::vector<LocalEntry*> HeaderOrder(std::vector<LocalEntry>& locals);
