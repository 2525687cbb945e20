// qpsfx wrap: turns a ZIP archive made by any zipper into an SFX file. The stub
// walks the archive forward through its local headers only, so every local
// header must carry the entry's true sizes, and entries must follow each other
// with nothing between them but data descriptors that carry their signature.
// Wrap checks that (wrap_entries.h), fixes streamed entries, refuses what the stub cannot
// extract safely, and copies everything else byte for byte.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "startup/config_block.h"
#include "startup/image_end.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/config_options.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/sfx_writer.h"
#include "tools/qpsfx/stub_check.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/wrap_entries.h"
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
  std::vector<LocalEntry> locals = LocateEntries(input, directory, options.quiet);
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
