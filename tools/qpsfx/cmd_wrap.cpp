// qpsfx wrap: turns a ZIP archive made by any zipper into an SFX file. The stub
// walks the archive forward through its local headers only, so every local
// header must carry the entry's true sizes, and entries must follow each other
// with nothing between them but data descriptors that carry their signature.
// Wrap checks that, fixes streamed entries, refuses what the stub cannot
// extract safely, and copies everything else byte for byte.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/entry_name_encoding.h"
#include "integrity/crc32.h"
#include "platform/memory.h"
#include "startup/config_block.h"
#include "startup/image_end.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/config_options.h"
#include "tools/qpsfx/entry_names.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/sfx_writer.h"
#include "tools/qpsfx/stub_check.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/zip_format.h"
#include "tools/qpsfx/zip_reader.h"

namespace {

struct WrapOptions {
  std::string output;
  std::string input;
  bool quiet = false;
  bool verbose = false;
  ConfigOptions config;
  bool blockOptionsGiven = false;
};

// What wrap did with the configuration block of an SFX file it was given.
enum class OldBlock { kNone, kKept, kReplaced, kDropped };

// The piece of an entry's data copied at a time.
const size_t kCopyPiece = size_t(1) << 20;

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

[[noreturn]] void RefuseEntry(const CentralEntry& entry, const std::string& reason) {
  Refuse("entry " + entry.name + ": " + reason);
}

const unsigned char* At(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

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
  int64_t headerAt = static_cast<int64_t>(entry.localOffset) + directory.offsetShift;
  std::string fixed;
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
  local.dataAt = local.headerAt + kLocalHeaderSize + nameLength + extraLength;
  local.dataEnd = local.dataAt + entry.compressedSize;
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
  if (method != entry.method || (flags & (kEncryptedFlag | kDeferredSizesFlag)) !=
                                    (entry.flags & (kEncryptedFlag | kDeferredSizesFlag))) {
    RefuseEntry(entry, "the local header's method or flags differ from the central directory");
  }
  bool sizesMatch = GetLe32(header + 14) == entry.crc32 &&
                    GetLe32(header + 18) == entry.compressedSize &&
                    GetLe32(header + 22) == entry.uncompressedSize;
  if (!sizesMatch) {
    // Streamed entries leave the header's sizes at zero and give them in a data
    // descriptor; the stub needs them in the header to find the next entry.
    if (!(flags & kDeferredSizesFlag)) {
      RefuseEntry(entry, "the local header's CRC-32 or sizes differ from the central directory");
    }
    local.rewriteSizes = true;
  }
  size_t room = directory.centralStart - local.dataEnd;
  std::string behindBytes = input.Read(local.dataEnd, std::min<size_t>(room, kDataDescriptorSize));
  const unsigned char* behind = At(behindBytes, 0);
  if (room >= kDataDescriptorSize && GetLe32(behind) == kDataDescriptorSignature &&
      GetLe32(behind + 4) == entry.crc32) {
    local.descriptorSize = kDataDescriptorSize;
  } else if ((flags & kDeferredSizesFlag) && room >= kDataDescriptorSize - kSignatureSize &&
             GetLe32(behind) == entry.crc32 && GetLe32(behind + 4) == entry.compressedSize &&
             GetLe32(behind + 8) == entry.uncompressedSize) {
    local.descriptorSize = kDataDescriptorSize - kSignatureSize;
  }
  local.descriptor = behindBytes.substr(0, local.descriptorSize);
  return local;
}

// Why the stub will refuse the entry's name, as its own conversion decides it on
// a Windows that takes UTF-8, or where Windows before 10 version 1903 with code
// page 1252 refuses it for want of an ANSI form; empty when neither will.
std::string NameRefusal(const LocalEntry& local) {
  StartCrcTable();
  const unsigned char* header = At(local.header, 0);
  uint16_t flags = GetLe16(header + 6);
  int32_t nameLength = GetLe16(header + 26);
  int32_t extraLength = GetLe16(header + 28);
  const uint8_t* name = header + kLocalHeaderSize;
  const uint8_t* extra = name + nameLength;
  const uint8_t* utf8 = name;
  int32_t utf8Length = nameLength;
  if (!(flags & kUtf8NameFlag)) {
    utf8Length = FindUnicodePathName(extra, extraLength, name, nameLength, &utf8);
    if (utf8Length <= 0) return std::string();
  }
  std::string text(reinterpret_cast<const char*>(utf8), utf8Length);
  text = text.substr(0, text.find('\0'));
  std::string where =
      (flags & kUtf8NameFlag) ? std::string("its name") : "its Unicode Path name " + text;
  char converted[kMaxEntryNameLength + 64 + 1];
  if (ConvertEntryName(flags, name, nameLength, extra, extraLength, converted,
                       sizeof converted - 1) == kNameUnconvertible) {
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

// The configuration block of an SFX file given as the input, as it stands; empty
// for a plain ZIP archive or an SFX file without one.
std::string BlockOfSfxFile(const WrapOptions& options, const InputFile& input) {
  const char kBlockMark[] = "@QP";
  if (!StartsWithStub(options.input)) return std::string();
  // Where the stub finds its block: at the end of its image.
  std::string headers = input.Read(0, kImageHeadersSize);
  size_t at = ImageEndOfHeaders(reinterpret_cast<const uint8_t*>(headers.data()),
                                static_cast<int32_t>(headers.size()));
  std::string block = input.Read(at, kConfigBlockSize);
  if (block.size() < kConfigBlockSize || block.compare(0, strlen(kBlockMark), kBlockMark) != 0) {
    return std::string();
  }
  return block;
}

// The configuration block, with a warning (unless quiet) when its intro text
// will not show whole.
std::string ConfigBlock(const WrapOptions& options) {
  std::string block;
  std::string error;
  if (!MakeConfigBlock(options.config, block, error)) Refuse(error);
  std::string overflow = IntroOverflowWarning(block);
  if (!overflow.empty() && !options.quiet) PrintWarning(overflow);
  return block;
}

// The input's central directory, refused when the stub could not read the file.
ZipDirectory ReadDirectory(const WrapOptions& options, const InputFile& input) {
  if (input.Size() > kMaxSfxFileSize) {
    Refuse(options.input + " is 2 GiB or more, more than the stub can read");
  }
  ZipDirectory directory;
  std::string error;
  if (!ReadZipDirectory(input, directory, error)) Refuse(options.input + ": " + error);
  if (directory.entries.empty()) {
    // The stub would only say "Cannot read archive header" to the user.
    Refuse(options.input + ": the archive has no entries");
  }
  return directory;
}

// Every entry checked and located, with warnings (unless quiet) about names the
// stub or Windows may refuse.
std::vector<LocalEntry> LocateEntries(const WrapOptions& options, const InputFile& input,
                                      const ZipDirectory& directory) {
  std::vector<LocalEntry> locals;
  for (const CentralEntry& entry : directory.entries) {
    CheckCentralEntry(entry);
    locals.push_back(LocateEntry(input, directory, entry));
    std::string refusal = NameRefusal(locals.back());
    if (!refusal.empty() && !options.quiet) {
      PrintWarning("entry " + entry.name + ": " + refusal);
    }
    if (entry.name.size() > kMaxEntryNameLength && !options.quiet) {
      PrintWarning("entry " + entry.name + ": its name is " + std::to_string(entry.name.size()) +
                   " bytes long; below a deep folder Windows may refuse it");
    }
  }
  return locals;
}

// The entries in the order the stub meets them, that of their local headers;
// refused when one header lies inside the data of the entry before it.
std::vector<LocalEntry*> HeaderOrder(std::vector<LocalEntry>& locals) {
  std::vector<LocalEntry*> order;
  for (LocalEntry& local : locals) order.push_back(&local);
  std::stable_sort(order.begin(), order.end(), [](const LocalEntry* a, const LocalEntry* b) {
    return a->headerAt < b->headerAt;
  });
  for (size_t i = 1; i < order.size(); ++i) {
    if (order[i]->headerAt < order[i - 1]->dataEnd + order[i - 1]->descriptorSize) {
      RefuseEntry(*order[i]->central,
                  "its local header lies inside the data of entry " + order[i - 1]->central->name);
    }
  }
  return order;
}

// Copies one entry: its local header (given the true sizes when it was streamed),
// its data and its data descriptor (given a signature when it had none).
void CopyEntry(const WrapOptions& options, const InputFile& input, LocalEntry& local,
               SfxWriter& writer) {
  const CentralEntry& entry = *local.central;
  if (options.verbose) printf("%12u  %s\n", entry.compressedSize, entry.name.c_str());
  local.newOffset = writer.Offset();
  std::string header = local.header;
  if (local.rewriteSizes) {
    SetLe32(header, 14, entry.crc32);
    SetLe32(header, 18, entry.compressedSize);
    SetLe32(header, 22, entry.uncompressedSize);
  }
  std::string descriptor;
  if (local.descriptorSize == kDataDescriptorSize - kSignatureSize) {
    PutLe32(descriptor, kDataDescriptorSignature);
  }
  descriptor += local.descriptor;
  std::string error;
  if (!writer.Write(header, error)) Refuse(error);
  for (uint64_t done = 0; done < entry.compressedSize;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(entry.compressedSize - done, kCopyPiece));
    std::string piece = input.Read(local.dataAt + done, want);
    if (piece.size() < want)
      Refuse("cannot read " + options.input + ": it shrank while being read");
    if (!writer.Write(piece, error)) Refuse(error);
    done += want;
  }
  if (!writer.Write(descriptor, error)) Refuse(error);
}

void PrintSummary(const WrapOptions& options, size_t entries, size_t streamed, OldBlock oldBlock,
                  uint64_t outputBytes) {
  printf("%s: %zu entries from %s", options.output.c_str(), entries, options.input.c_str());
  if (streamed > 0) {
    printf(", %zu streamed entries given their sizes in the local header", streamed);
  }
  if (oldBlock == OldBlock::kKept) printf(", its configuration block kept");
  if (oldBlock == OldBlock::kReplaced) printf(", its configuration block replaced");
  if (oldBlock == OldBlock::kDropped) printf(", its configuration block dropped");
  printf(", %llu bytes\n", static_cast<unsigned long long>(outputBytes));
}

int RunWrap(const WrapOptions& options) {
  std::string block = ConfigBlock(options);
  StubImage stub = StubFor(options.config);
  InputFile input;
  input.Open(options.input);
  // An SFX file wrapped again keeps its block unless the command line gives one.
  std::string oldBlock = BlockOfSfxFile(options, input);
  OldBlock fate = OldBlock::kNone;
  if (!oldBlock.empty()) {
    fate = options.config.noBlock      ? OldBlock::kDropped
           : options.blockOptionsGiven ? OldBlock::kReplaced
                                       : OldBlock::kKept;
  }
  if (fate == OldBlock::kKept) block = oldBlock;
  ZipDirectory directory = ReadDirectory(options, input);
  std::vector<LocalEntry> locals = LocateEntries(options, input, directory);
  std::vector<LocalEntry*> order = HeaderOrder(locals);

  std::string error;
  SfxWriter writer;
  if (!writer.Open(options.output, stub, block, error)) Refuse(error);
  for (LocalEntry* local : order) CopyEntry(options, input, *local, writer);
  for (const LocalEntry& local : locals) {
    std::string record = local.central->record;
    SetLe32(record, 42, static_cast<uint32_t>(local.newOffset));
    writer.AddCentralRecord(record);
  }
  if (!writer.Finish(directory.comment, error)) Refuse(error);
  if (!options.quiet) {
    size_t streamed = std::count_if(locals.begin(), locals.end(),
                                    [](const LocalEntry& local) { return local.rewriteSizes; });
    PrintSummary(options, locals.size(), streamed, fate, writer.Offset());
  }
  return kExitOk;
}

}  // namespace

void AddWrap(CLI::App& app) {
  auto options = std::make_shared<WrapOptions>();
  CLI::App* wrap = app.add_subcommand(
      "wrap",
      "Turn a ZIP archive into an SFX file. The stub, the configuration block and the archive, "
      "its entries copied byte for byte (streamed entries get their sizes in the local header, "
      "so that the stub finds every entry). Encrypted entries stay as they are: wrap never "
      "asks for a password. An SFX file given as ZIP keeps its configuration block unless an "
      "option of the block (or --no-block) is given.");
  wrap->add_option("-o,--output", options->output, "the SFX file to write (\"-\": standard output)")
      ->type_name("FILE")
      ->required();
  wrap->add_option("ZIP", options->input, "the ZIP archive")->required();
  CLI::Option* quiet = wrap->add_flag("-q,--quiet", options->quiet, "no summary and no warnings");
  wrap->add_flag("-v,--verbose", options->verbose, "a line for every entry copied")
      ->excludes(quiet);
  wrap->footer(
      "Examples:\n"
      "  qpsfx wrap -o setup.exe example.zip\n"
      "  qpsfx wrap -o setup.exe --folder 'C:\\Example' \\\n"
      "      --run '##setup.exe|/quiet' example.zip\n"
      "  qpsfx wrap -o new-setup.exe old-setup.exe");
  AddConfigOptions(wrap, options->config);
  wrap->callback([options, wrap] {
    options->blockOptionsGiven = BlockOptionsGiven(wrap);
    SetExitCode(RunRefusable([&] { return RunWrap(*options); }));
  });
}
