/*
 * Builds the configuration block that follows the stub from command-line options, and estimates
 * whether its intro text fits the dialog. AddConfigOptions binds the options to a ConfigOptions
 * and puts the block's options in one named group, which BlockOptionsGiven later searches.
 * MakeConfigBlock turns the filled options into bytes: it normalises line breaks, sets flags,
 * encodes the texts for the chosen code page, and adds the UTF-8 switch when needed.
 * BuildBlockBytes then lays out the mark, flags, three length bytes, the texts, '.' filler and an
 * optional record of switches. IntroOverflowWarning reads a finished block back and wraps its
 * intro with per-character pixel widths.
 */
#include "tools/qpsfx/config_options.h"

#include <errno.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "startup/config_block.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/text_encoding.h"

namespace {

// Local alias of the block's full size; when the block has no switches record, the texts and
// filler run up to it.
const size_t kBlockSize = kConfigBlockSize;

// Advance widths in pixels of the 8-point MS Sans Serif raster font (96 dpi),
// characters 0x20 to 0xFF of code page 1252.
const uint8_t kSansSerif8Widths[224] = {
    3, 3, 5,  7, 6,  8, 6, 2, 3, 3, 4, 6, 3,  3, 3, 5, 6, 6, 6, 6, 6, 6,  6, 6, 6,  6, 3,  3,
    6, 6, 6,  6, 11, 7, 7, 7, 8, 7, 6, 8, 8,  3, 5, 7, 6, 9, 8, 8, 7, 8,  8, 7, 7,  8, 7,  11,
    7, 7, 7,  3, 5,  3, 6, 6, 3, 6, 6, 6, 6,  6, 3, 6, 6, 2, 2, 6, 2, 8,  6, 6, 6,  6, 3,  5,
    3, 6, 6,  8, 5,  5, 5, 4, 2, 4, 7, 3, 6,  3, 3, 3, 5, 6, 5, 5, 3, 11, 7, 6, 10, 3, 7,  3,
    3, 3, 3,  4, 4,  6, 5, 6, 3, 9, 5, 6, 10, 3, 5, 7, 3, 3, 6, 6, 6, 6,  2, 6, 3,  9, 4,  6,
    6, 3, 8,  6, 4,  6, 3, 3, 3, 6, 6, 3, 3,  3, 4, 6, 8, 8, 8, 6, 7, 7,  7, 7, 7,  7, 10, 7,
    7, 7, 7,  7, 3,  3, 3, 3, 8, 8, 8, 8, 8,  8, 8, 6, 8, 8, 8, 8, 8, 7,  7, 6, 6,  6, 6,  6,
    6, 6, 10, 6, 6,  6, 6, 6, 2, 4, 4, 4, 6,  6, 6, 6, 6, 6, 6, 6, 6, 6,  6, 6, 6,  5, 6,  5,
};
// First byte the width table covers; it is subtracted from a byte to index the table.
const int kFirstWidthChar = 0x20;
// Bytes below the table count as this widest width, so the estimate errs toward more lines, not
// fewer.
const int kWidestGlyph = 11;
// The intro edit is 245 dialog units wide; the font's dialog units are 6 pixels
// for 4 units across. Less the edit's margins, with room to spare.
const int kIntroLinePixels = 245 * 6 / 4 - 8;

// Width in pixels of one byte taken as code page 1252. Against the line width of 245 * 6 / 4 - 8 =
// 359 pixels, this is what drives the wrapping in IntroLinesInDialog.
int GlyphWidth(unsigned char c) {
  return c >= kFirstWidthChar ? kSansSerif8Widths[c - kFirstWidthChar] : kWidestGlyph;
}

// Runs before the size check in BuildBlockBytes, so a zero byte is reported as such and not as a
// length problem.
bool CheckText(const char* what, const std::string& text, std::string& error) {
  if (text.find('\0') != std::string::npos) {
    error = std::string(what) + " holds a zero byte, which would cut it short";
    return false;
  }
  return true;
}

// The text in the block's code page; UTF-8 for code page 0.
bool EncodeText(const char* what, const std::string& utf8, int codePage, std::string& out,
                std::string& error) {
  // Code page 0 keeps the bytes unchanged but still demands valid UTF-8, because the block then
  // marks its texts as UTF-8.
  if (codePage == 0) {
    out = utf8;
    if (IsValidUtf8(utf8)) return true;
    error = std::string(what) + " is not UTF-8 text";
    return false;
  }
  std::string offending;
  if (ToCodePage(utf8, codePage, out, offending)) return true;
  // A failure that names no character is reported as invalid UTF-8; otherwise the message quotes
  // the character the code page cannot hold.
  if (offending.empty()) {
    error = std::string(what) + " is not UTF-8 text";
  } else {
    error = std::string(what) + " holds \"" + offending + "\", which code page " +
            std::to_string(codePage) + " lacks; choose another with --codepage";
  }
  return false;
}

// Both groups the help text and marks block options for BlockOptionsGiven, so every block option
// must be given exactly this group.
const char kBlockGroup[] = "Configuration block";

}  // namespace

// True as soon as any option of the block group was given at least once; --no-block is in that
// group too, so it counts.
bool BlockOptionsGiven(const CLI::App* command) {
  for (const CLI::Option* option : command->get_options()) {
    if (option->get_group() == kBlockGroup && option->count() > 0) return true;
  }
  return false;
}

// The options are bound by reference, so options must outlive command's parsing.
void AddConfigOptions(CLI::App* command, ConfigOptions& options) {
  const char* group = kBlockGroup;
  auto* intro =
      command
          ->add_option(
              "--intro", options.intro,
              "intro text shown in the dialog, in three lines of about 60 characters; intro "
              "text, default folder and run command share 249 bytes")
          ->type_name("TEXT");
  auto* introFile = command
                        ->add_option("--intro-file", options.introFile,
                                     "read the intro text from a file (line breaks become "
                                     "CR LF)")
                        ->type_name("FILE");
  auto* folder = command
                     ->add_option("--folder", options.folder,
                                  "default extraction folder (\"##\": the user's temporary folder)")
                     ->type_name("FOLDER");
  auto* tempFolder = command->add_flag("--temp-folder", options.tempFolder,
                                       "extract to the user's temporary folder by default");
  auto* run =
      command
          ->add_option(
              "--run", options.run,
              "command started after a complete extraction: program, then \"|\" and parameters; "
              "\"##\" stands for the extraction folder")
          ->type_name("COMMAND");
  auto* noFileList =
      command->add_flag("--no-file-list", options.noFileList, "hide the FileList button");
  auto* hideOverwrite = command->add_flag("--hide-overwrite", options.hideOverwrite,
                                          "hide the \"Overwrite existing files\" check box");
  auto* overwrite = command->add_flag("--overwrite", options.overwrite,
                                      "existing files are overwritten (the default)");
  auto* skip = command->add_flag("--skip-existing", options.skipExisting,
                                 "existing files are skipped: the check box starts unchecked");
  auto* codePage =
      command
          ->add_option("--codepage", options.codePage,
                       "write the texts in this Windows code page, in a block without the UTF-8 "
                       "mark, as older stubs read it: the ANSI code page of the users' Windows (" +
                           SupportedCodePages() + "); by default the texts are UTF-8")
          ->type_name("N")
          ->check(CodePageProblem);
  auto* setup = command->add_flag(
      "--setup", options.setup,
      "setup mode: the run command starts in the target folder and is waited for, a private "
      "\"##\" folder is removed afterwards, and the program's exit code is the SFX file's");
  // --setup is refused by the parser unless --run is also given.
  setup->needs(run);
  auto* noBlock = command->add_flag("--no-block", options.noBlock,
                                    "write no configuration block: the archive follows the stub");
  // Every block option except --no-block excludes it, and --no-block then joins the group on its
  // own. The stub's resource options below stay usable with --no-block.
  for (CLI::Option* option : {intro, introFile, folder, tempFolder, run, noFileList, hideOverwrite,
                              overwrite, skip, codePage, setup}) {
    option->group(group);
    option->excludes(noBlock);
  }
  noBlock->group(group);
  const char* stubGroup = "The stub's resources";
  command
      ->add_flag("--admin", options.stub.admin,
                 "the SFX file asks for administrator rights when started (its manifest "
                 "requires them; by default it runs with the user's rights)")
      ->group(stubGroup);
  command
      ->add_option("--icon", options.stub.iconFile,
                   "the SFX file's icon: every image of the .ico file (PNG images included), in "
                   "its order")
      ->type_name("FILE.ico")
      ->group(stubGroup);
  command
      ->add_option("--version-info", options.stub.versionInfo,
                   "a field of the version information, repeatable: CompanyName, ProductName, "
                   "FileDescription, FileVersion, ProductVersion, LegalCopyright, "
                   "OriginalFilename, InternalName or Comments; FileVersion and ProductVersion "
                   "(up to four numbers, e.g. 3.1) also set the numeric versions")
      ->type_name("KEY=VALUE")
      ->group(stubGroup);
  // each sets hasTitle whenever --title appears, so even an empty title counts as given.
  command
      ->add_option("--title", options.stub.title,
                   "caption of the dialogs and message boxes in place of \"Quillpack 2.0 SFX\" "
                   "(up to 127 characters)")
      ->each([&options](const std::string&) { options.stub.hasTitle = true; })
      ->group(stubGroup);
  // Pairs that contradict each other are refused by the parser rather than resolved here.
  intro->excludes(introFile);
  folder->excludes(tempFolder);
  overwrite->excludes(skip);
}

// Refuse does not return normally here; a successful build hands the stub image back by value.
StubImage StubFor(const ConfigOptions& options) {
  StubImage stub;
  std::string error;
  if (!BuildStubImage(options.stub, stub, error)) Refuse(error);
  return stub;
}

// Estimates the dialog lines of intro text given in code page 1252 bytes. Paragraphs split at CR
// LF and each counts at least one line, so empty text gives 1. Words wrap greedily against 359
// pixels: with 300 pixels used, a 100-pixel word gives 400 > 359 and starts a new line. Spaces
// after a word add to used but never break a line themselves; the next word does.
int IntroLinesInDialog(const std::string& intro) {
  int lines = 0;
  size_t start = 0;
  // The <= test lets text ending in CR LF count one more, empty paragraph; the loop ends through
  // the break below.
  while (start <= intro.size()) {
    size_t end = intro.find("\r\n", start);
    if (end == std::string::npos) end = intro.size();
    // One paragraph, wrapped greedily: blanks at a line's end hang past it.
    int used = 0;
    ++lines;
    size_t i = start;
    while (i < end) {
      size_t wordEnd = i;
      while (wordEnd < end && intro[wordEnd] != ' ') ++wordEnd;
      int word = 0;
      for (size_t k = i; k < wordEnd; ++k) word += GlyphWidth(intro[k]);
      // A word moves to a new line only when that line already has something on it; a word on an
      // empty line is never moved.
      if (used > 0 && used + word > kIntroLinePixels) {
        ++lines;
        used = 0;
      }
      // A word wider than a line is broken where it no longer fits.
      for (size_t k = i; k < wordEnd; ++k) {
        int width = GlyphWidth(intro[k]);
        // Breaks inside a word once the next character overflows, counting one extra line per
        // overflow.
        if (used + width > kIntroLinePixels && used > 0) {
          ++lines;
          used = 0;
        }
        used += width;
      }
      size_t next = wordEnd;
      while (next < end && intro[next] == ' ') {
        used += GlyphWidth(' ');
        ++next;
      }
      i = next;
    }
    if (end == intro.size()) break;
    // Skips both bytes of CR LF; a lone CR or LF is measured as an ordinary character.
    start = end + 2;
  }
  return lines;
}

// Returns false for a block too short to hold the record, which includes the empty block written
// with --no-block, and for a block whose record signature is absent; the switches are read
// little-endian.
bool BlockTextsAreUtf8(const std::string& block) {
  if (block.size() < kBlockRecordOffset + kBlockRecordSize) return false;
  const char* record = block.data() + kBlockRecordOffset;
  if (memcmp(record, kBlockRecordSignature, kBlockRecordSignatureSize) != 0) return false;
  uint16_t switches = static_cast<uint8_t>(record[kBlockRecordSwitchesAt]) |
                      static_cast<uint8_t>(record[kBlockRecordSwitchesAt + 1]) << 8;
  return (switches & kUtf8TextsSwitch) != 0;
}

// The intro length byte sits right after the three-byte mark and the flags byte, as
// BuildBlockBytes writes them. substr clamps a length that runs past the block. A UTF-8 intro is
// mapped to code page 1252 so the width table applies, while a code-page intro is measured as it
// is. Returns an empty string when no warning is due.
std::string IntroOverflowWarning(const std::string& block) {
  const size_t kIntroLengthAt = 4;
  if (block.size() < kBlockHeaderSize) return std::string();
  size_t length = static_cast<unsigned char>(block[kIntroLengthAt]);
  std::string intro = block.substr(kBlockHeaderSize, length);
  if (BlockTextsAreUtf8(block)) intro = Cp1252ForWidths(intro);
  int lines = IntroLinesInDialog(intro);
  if (lines <= kIntroVisibleLines) return std::string();
  return "the intro text takes about " + std::to_string(lines) +
         " lines in the dialog, which shows " + std::to_string(kIntroVisibleLines) +
         "; what follows the third line is not seen";
}

// Turns each CR, LF or CR LF into CR LF and then strips trailing line breaks, so "a\nb\r\n"
// becomes "a\r\nb" and a file's final newline costs no bytes and no line.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // Consumes the LF of a CR LF pair so that the pair yields one break, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

// The record at the end of the block's filler, carrying the switches.
std::string BlockRecordBytes(uint16_t switches) {
  // Signature, the switches in little-endian order, then zeros up to kBlockRecordSize; the
  // signature plus two bytes must fit within that size.
  std::string record(reinterpret_cast<const char*>(kBlockRecordSignature),
                     kBlockRecordSignatureSize);
  record += static_cast<char>(switches & 0xFF);
  record += static_cast<char>(switches >> 8);
  record.append(kBlockRecordSize - record.size(), '\0');
  return record;
}

// The texts must already be encoded. Fails with a message naming a zero byte or the length
// overrun; otherwise it fills block.
bool BuildBlockBytes(uint8_t flags, uint16_t recordSwitches, const std::string& intro,
                     const std::string& folder, const std::string& command, std::string& block,
                     std::string& error) {
  if (!CheckText("the intro text", intro, error) ||
      !CheckText("the default folder", folder, error) ||
      !CheckText("the run command", command, error)) {
    return false;
  }
  // The three share one room, smaller than the 255 bytes a length byte could
  // give one of them: the limit told is that room. Without switches the block
  // has no record and the texts may fill it.
  size_t textsEnd = recordSwitches ? kBlockTextsEndWithRecord : kBlockSize;
  // Counts the header bytes too, so the check compares the byte position where the texts would
  // end.
  size_t used = kBlockHeaderSize + intro.size() + folder.size() + command.size();
  if (used > textsEnd) {
    size_t texts = used - kBlockHeaderSize;
    // When only one text is non-empty, the total equals its size and the message names it. With
    // two or three non-empty texts no single size can equal the total, so the message speaks of
    // them together.
    const char* alone = texts == intro.size()     ? "the intro text"
                        : texts == folder.size()  ? "the default folder"
                        : texts == command.size() ? "the run command"
                                                  : nullptr;
    error = (alone ? std::string(alone) + " is " + std::to_string(texts) + " bytes long"
                   : "intro text, default folder and run command take " + std::to_string(texts) +
                         " bytes together") +
            "; the configuration block holds at most " +
            std::to_string(textsEnd - kBlockHeaderSize) +
            (recordSwitches
                 ? " beside its record of switches (" + std::to_string(kBlockRecordSize) + " bytes)"
                 : std::string());
    return false;
  }
  // Each length fits in one byte only because the room check above keeps the texts smaller than
  // 255 bytes.
  block = "@QP";
  block += static_cast<char>(flags);
  block += static_cast<char>(intro.size());
  block += static_cast<char>(folder.size());
  block += static_cast<char>(command.size());
  block += intro + folder + command;
  // Pads with '.' up to textsEnd, so the switches record, when present, always starts at the same
  // offset.
  block.append(textsEnd - block.size(), '.');
  if (recordSwitches) block += BlockRecordBytes(recordSwitches);
  return true;
}

// With --no-block the block stays empty and the call succeeds. An intro file replaces the --intro
// text and gets the same line-break handling.
bool MakeConfigBlock(const ConfigOptions& options, std::string& block, std::string& error) {
  block.clear();
  if (options.noBlock) return true;
  std::string intro = WithCrLf(options.intro);
  if (!options.introFile.empty()) {
    std::ifstream in(options.introFile, std::ios::binary);
    if (!in) {
      error = "cannot read the intro file " + options.introFile + " (" + strerror(errno) + ")";
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    intro = WithCrLf(text.str());
  }
  uint8_t flags = 0;
  if (!options.noFileList) flags |= kFileListFlag;
  if (options.hideOverwrite) flags |= kHideOverwriteFlag;
  // The overwrite flag is on unless --skip-existing is given, so --overwrite itself changes
  // nothing.
  if (!options.skipExisting) flags |= kOverwriteFlag;
  std::string folder = options.tempFolder ? "##" : options.folder;
  std::string encodedIntro, encodedFolder, encodedRun;
  if (!EncodeText("the intro text", intro, options.codePage, encodedIntro, error) ||
      !EncodeText("the default folder", folder, options.codePage, encodedFolder, error) ||
      !EncodeText("the run command", options.run, options.codePage, encodedRun, error)) {
    return false;
  }
  // Setup mode joins any switches already held in options.recordSwitches; a zero result means
  // BuildBlockBytes writes no record.
  uint16_t switches = options.recordSwitches | (options.setup ? kSetupModeSwitch : 0);
  // ASCII reads the same in UTF-8 and in every ANSI code page: only texts beyond
  // it need the mark, and the 8 bytes of the record.
  if (options.codePage == 0 && !IsAscii(intro + folder + options.run)) {
    switches |= kUtf8TextsSwitch;
  }
  return BuildBlockBytes(flags, switches, encodedIntro, encodedFolder, encodedRun, block, error);
}
