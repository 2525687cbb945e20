/*
 * Checks each entry of a ZIP central directory against what the stub can extract and finds its
 * local header, data and any data descriptor in the input, refusing (through Refuse) the first
 * entry that fails. LocateEntries takes the entries in central-directory order and runs
 * CheckCentralEntry, LocateEntry and NameRefusal on each; name problems only produce warnings.
 * HeaderOrder then sorts pointers by header position and refuses overlaps. Each LocalEntry points
 * at its CentralEntry, and HeaderOrder's result points into the locals vector, so the directory
 * must outlive both and the vector must not grow while the pointers are in use.
 */
#include "tools/qpsfx/wrap_entries.h"

#include <algorithm>

#include "archive/entry_name_encoding.h"
#include "archive/zip_format.h"
#include "integrity/crc32.h"
#include "tools/qpsfx/entry_names.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/zip_format.h"

namespace {

// A data descriptor without its signature: CRC-32 and both sizes.
const size_t kBareDescriptorSize = kDataDescriptorSize - kSignatureSize;

// Declared [[noreturn]], so callers carry on after a failed check as if it had passed; LocateEntry
// relies on this when it reads the header bytes right after its checks.
[[noreturn]] void RefuseEntry(const CentralEntry& entry, const std::string& reason) {
  Refuse("entry " + entry.name + ": " + reason);
}

// Has no bounds check: every caller has already made sure the bytes at offset exist.
const unsigned char* At(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

// Uses only the central record, so an entry is refused before any of its bytes are read from the
// input.
void CheckCentralEntry(const CentralEntry& entry) {
  std::string reason = UnsafeNameReason(entry.name);
  if (!reason.empty()) RefuseEntry(entry, reason);
  if (entry.method != kStored && entry.method != kDeflated) {
    RefuseEntry(entry, "compression method " + std::to_string(entry.method) +
                           "; the stub extracts stored (0) and deflated (8) entries only");
  }
  if (entry.flags & kStrongEncryptionFlag) {
    RefuseEntry(entry, "strong encryption, which the stub cannot decrypt");
  }
  if ((entry.flags & kEncryptedFlag) && entry.compressedSize < kEncryptionHeaderSize) {
    RefuseEntry(entry, "encrypted, but shorter than its encryption header");
  }
}

// Finds the entry's local header and data, and what follows the data.
LocalEntry LocateEntry(const InputFile& input, const ZipDirectory& directory,
                       const CentralEntry& entry) {
  LocalEntry local;
  local.central = &entry;
  // The shift is added in signed 64-bit arithmetic, so a shift that would move the offset before
  // the file start gives a negative headerAt and a refusal instead of a wrapped offset.
  int64_t headerAt = static_cast<int64_t>(entry.localOffset) + directory.offsetShift;
  std::string fixed;
  // Reads only when the whole fixed header fits before the central directory; otherwise fixed
  // stays empty and the next test refuses the entry.
  if (headerAt >= 0 &&
      static_cast<uint64_t>(headerAt) + kLocalHeaderSize <= directory.centralStart) {
    fixed = input.Read(static_cast<uint64_t>(headerAt), kLocalHeaderSize);
  }
  if (fixed.size() < kLocalHeaderSize || GetLe32(At(fixed, 0)) != kLocalHeaderSignature) {
    RefuseEntry(entry, "no local header where the central directory puts it");
  }
  local.headerAt = static_cast<size_t>(headerAt);
  const unsigned char* header = At(fixed, 0);
  uint16_t flags = GetLe16(header + 6);
  uint16_t method = GetLe16(header + 8);
  size_t nameLength = GetLe16(header + 26);
  size_t extraLength = GetLe16(header + 28);
  // Uses the local header's own name and extra lengths, since its extra field may differ in length
  // from the central one.
  local.dataAt = local.headerAt + kLocalHeaderSize + nameLength + extraLength;
  local.dataEnd = local.dataAt + entry.compressedSize;
  // This check also makes the subtraction for room below safe from underflow.
  if (local.dataEnd > directory.centralStart) {
    RefuseEntry(entry, "its data runs into the central directory");
  }
  local.header = fixed + input.Read(local.headerAt + kLocalHeaderSize, nameLength + extraLength);
  if (local.header.compare(kLocalHeaderSize, nameLength, entry.name) != 0 ||
      nameLength != entry.name.size()) {
    RefuseEntry(entry, "the local header names another entry");
  }
  if (HasZip64Extra(At(local.header, kLocalHeaderSize + nameLength), extraLength)) {
    RefuseEntry(entry, "it has Zip64 records, which the stub does not read");
  }
  // Compares only the encrypted and deferred-sizes bits; other flag bits may differ between the
  // two headers.
  if (method != entry.method || (flags & (kEncryptedFlag | kDeferredSizesFlag)) !=
                                    (entry.flags & (kEncryptedFlag | kDeferredSizesFlag))) {
    RefuseEntry(entry, "the local header's method or flags differ from the central directory");
  }
  // Offsets 14, 18 and 22 hold the CRC-32 and both sizes, following the field order that
  // PutSharedFields writes after the 4-byte signature.
  bool sizesMatch = GetLe32(header + 14) == entry.crc32 &&
                    GetLe32(header + 18) == entry.compressedSize &&
                    GetLe32(header + 22) == entry.uncompressedSize;
  if (!sizesMatch) {
    // Streamed entries leave the header's sizes at zero and give them in a data
    // descriptor; the stub needs them in the header to find the next entry.
    if (!(flags & kDeferredSizesFlag)) {
      RefuseEntry(entry, "the local header's CRC-32 or sizes differ from the central directory");
    }
    // The copy must then write the central directory's CRC-32 and sizes into this header.
    local.rewriteSizes = true;
  }
  size_t room = directory.centralStart - local.dataEnd;
  std::string behindBytes = input.Read(local.dataEnd, std::min<size_t>(room, kDataDescriptorSize));
  const unsigned char* behind = At(behindBytes, 0);
  // A signed descriptor is recognized by its signature and a matching CRC-32. A descriptor without
  // a signature is accepted only for deferred-size entries whose three fields all match, because
  // without a signature the bytes could be anything. Each room test runs before the bytes it
  // guards are read.
  if (room >= kDataDescriptorSize && GetLe32(behind) == kDataDescriptorSignature &&
      GetLe32(behind + 4) == entry.crc32) {
    local.descriptorSize = kDataDescriptorSize;
  } else if ((flags & kDeferredSizesFlag) && room >= kBareDescriptorSize &&
             GetLe32(behind) == entry.crc32 && GetLe32(behind + 4) == entry.compressedSize &&
             GetLe32(behind + 8) == entry.uncompressedSize) {
    local.descriptorSize = kBareDescriptorSize;
  }
  // When no descriptor was found, descriptorSize is 0 and descriptor stays empty.
  local.descriptor = behindBytes.substr(0, local.descriptorSize);
  return local;
}

// Why the stub will refuse the entry's name, as its own conversion decides it on
// a Windows that takes UTF-8, or where Windows before 10 version 1903 with code
// page 1252 refuses it for want of an ANSI form; empty when neither will.
std::string NameRefusal(const LocalEntry& local) {
  // The CRC table is set up before FindUnicodePathName, since the ZIP format ties a Unicode Path
  // extra field to the stored name by a CRC-32.
  StartCrcTable();
  const unsigned char* header = At(local.header, 0);
  uint16_t flags = GetLe16(header + 6);
  int32_t nameLength = GetLe16(header + 26);
  int32_t extraLength = GetLe16(header + 28);
  const uint8_t* name = header + kLocalHeaderSize;
  const uint8_t* extra = name + nameLength;
  const uint8_t* utf8 = name;
  int32_t utf8Length = nameLength;
  // Without the UTF-8 flag, only a Unicode Path extra field supplies UTF-8; when there is none,
  // the stored name is taken in the code page and nothing is reported here.
  if (!(flags & kUtf8NameFlag)) {
    utf8Length = FindUnicodePathName(extra, extraLength, name, nameLength, &utf8);
    if (utf8Length <= 0) return std::string();
  }
  std::string text(reinterpret_cast<const char*>(utf8), utf8Length);
  // Cut at the first zero byte, as the stub's list holds names.
  text = text.substr(0, text.find('\0'));
  std::string where =
      (flags & kUtf8NameFlag) ? std::string("its name") : "its Unicode Path name " + text;
  // One byte is kept back for the terminator, so the conversion gets the size minus one.
  char converted[kMaxEntryNameLength + 64 + 1];
  if (ConvertEntryName(flags, name, nameLength, extra, extraLength, converted,
                       sizeof converted - 1) == kNameUnconvertible) {
    // An unconvertible name that is valid, non-empty UTF-8 can only have failed on length.
    if (!IsValidUtf8(text) || text.empty()) {
      return where + " is marked as UTF-8 but is not: the stub refuses it";
    }
    return where + " is too long for the stub";
  }
  std::vector<std::string> missing = CharactersOutsideCp1252(text);
  if (missing.empty()) return std::string();
  return "code page 1252 lacks " + JoinList(missing) + " of " + where +
         ": the stub refuses it on Windows before 10 version 1903 with that ANSI code page";
}

}  // namespace

// quiet silences warnings only; a refusal still ends the walk at the first bad entry.
std::vector<LocalEntry> LocateEntries(const InputFile& input, const ZipDirectory& directory,
                                      bool quiet) {
  std::vector<LocalEntry> locals;
  for (const CentralEntry& entry : directory.entries) {
    CheckCentralEntry(entry);
    locals.push_back(LocateEntry(input, directory, entry));
    std::string refusal = NameRefusal(locals.back());
    if (!refusal.empty() && !quiet) {
      PrintWarning("entry " + entry.name + ": " + refusal);
    }
    // Independent of NameRefusal, so a single entry can produce two warnings.
    if (entry.name.size() > kMaxEntryNameLength && !quiet) {
      PrintWarning("entry " + entry.name + ": its name is " + std::to_string(entry.name.size()) +
                   " bytes long; below a deep folder Windows may refuse it");
    }
  }
  return locals;
}

std::vector<LocalEntry*> HeaderOrder(std::vector<LocalEntry>& locals) {
  std::vector<LocalEntry*> order;
  for (LocalEntry& local : locals) order.push_back(&local);
  // stable_sort keeps central order for equal offsets; two entries at the same offset are then
  // refused, because the second header lies before the first entry's data end.
  std::stable_sort(order.begin(), order.end(), [](const LocalEntry* a, const LocalEntry* b) {
    return a->headerAt < b->headerAt;
  });
  for (size_t i = 1; i < order.size(); ++i) {
    // For example, an entry at 0 whose data ends at 50 with a 16-byte descriptor, followed by a
    // header at 60, is refused because 60 < 66.
    if (order[i]->headerAt < order[i - 1]->dataEnd + order[i - 1]->descriptorSize) {
      RefuseEntry(*order[i]->central,
                  "its local header lies inside the data of entry " + order[i - 1]->central->name);
    }
  }
  return order;
}
