// The configuration options that create and wrap share, and the 256-byte
// configuration block they are written into.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "tools/qpsfx/stub_customisation.h"

struct ConfigOptions {
  std::string intro;
  std::string introFile;
  std::string folder;
  bool tempFolder = false;
  std::string run;
  bool noFileList = false;
  bool hideOverwrite = false;
  bool overwrite = false;
  bool skipExisting = false;
  bool noBlock = false;
  // The Windows code page of a legacy block's texts; 0: the texts are UTF-8, and
  // the block's record marks them so when one holds more than ASCII.
  int codePage = 0;
  StubCustomisation stub;  // icon, version information, title, execution level
  // Switches of the record at the end of the block (kSetupModeSwitch, ...); with
  // none the block has no record.
  uint16_t recordSwitches = 0;
  bool setup = false;  // setup mode: adds kSetupModeSwitch to the record
};

void AddConfigOptions(CLI::App* command, ConfigOptions& options);
// Whether the command line gave any option of the configuration block.
bool BlockOptionsGiven(const CLI::App* command);

// The stub the options ask for (stub_customisation.h); refused with the reason
// when an option cannot be met.
StubImage StubFor(const ConfigOptions& options);

// The block's bytes, or an empty block with --no-block. The texts come as UTF-8
// and are written in UTF-8 (marked) or in options.codePage. False, with error set, when the texts
// are not UTF-8, hold a character the code page lacks, cannot be held by the block, or the intro
// file cannot be read.
bool MakeConfigBlock(const ConfigOptions& options, std::string& block, std::string& error);

// The block for the three texts, the flags and the record's switches, checked:
// no zero byte, and 7 + the three lengths at most 256, or at most 248 when
// switches are given (the record takes the last 8).
bool BuildBlockBytes(uint8_t flags, uint16_t recordSwitches, const std::string& intro,
                     const std::string& folder, const std::string& command, std::string& block,
                     std::string& error);

// The lines the intro text takes in the main dialog: its read-only edit wraps
// the text at blanks (a longer word where it no longer fits) and shows three
// lines. Counted with the glyph widths of the dialog's font, 8-point MS Sans
// Serif, over a line a few pixels narrower than the control, so that a count
// errs towards too many lines.
int IntroLinesInDialog(const std::string& intro);
const int kIntroVisibleLines = 3;
// Whether the block's record marks its texts as UTF-8.
bool BlockTextsAreUtf8(const std::string& block);
// The warning to give when the block's intro text takes more lines than the
// dialog shows; empty when it fits or the block is empty.
std::string IntroOverflowWarning(const std::string& block);

// Line breaks as the multi-line edit of the main dialog shows them: every LF, CR
// or CR LF becomes CR LF; line breaks at the very end are dropped.
std::string WithCrLf(const std::string& text);
