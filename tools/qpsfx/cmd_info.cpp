// qpsfx info: shows the execution level, the configuration block and the local
// headers of an SFX file, read exactly as the stub reads them.
#include <stdio.h>

#include <string>
#include <vector>

#include "archive/entry_name_encoding.h"
#include "startup/config_block.h"
#include "startup/private_folder.h"
#include "startup/startup.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/execution_level.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/walk_session.h"

namespace {

struct InfoOptions {
  std::string file;
  int codePage = kDefaultCodePage;
};

void PrintField(const char* label, const std::string& value) {
  printf("  %-18s %s\n", label, value.c_str());
}

// A text of the block in UTF-8, read in the code page it was written in.
std::string Quoted(const std::string& text, int codePage) {
  return "\"" + FromCodePage(text, codePage) + "\"";
}

// The run command as the launch splits it: the program, then after the first
// '|' the parameters.
std::string RunCommandParts(int codePage) {
  std::string command = program.runCommand;
  size_t bar = command.find('|');
  if (bar == std::string::npos) return "program " + Quoted(command, codePage) + ", no parameters";
  return "program " + Quoted(command.substr(0, bar), codePage) + ", parameters " +
         Quoted(command.substr(bar + 1), codePage);
}

// What the stub makes of the default folder, where that is not the text itself.
const char* FolderMeaning() {
  if (!sfxConfig.hasDefaultFolder || !IsPrivateFolderMark(program.defaultFolder)) return "";
  return " (a new private folder in the user's temporary folder, made for each run)";
}

// The switches of the block's record in plain words.
std::string RecordSwitchesInWords(uint16_t switches) {
  if (!switches) return "none";
  std::string words;
  auto add = [&words](const std::string& word) { words += (words.empty() ? "" : "; ") + word; };
  if (switches & kSetupModeSwitch) {
    add("setup mode (the run command starts in the target folder and is waited for; the "
        "private folder is removed afterwards; its exit code is the SFX file's)");
  }
  if (switches & kUtf8TextsSwitch) add("texts in UTF-8");
  uint16_t unknown = switches & ~(kSetupModeSwitch | kUtf8TextsSwitch);
  if (unknown) {
    char hex[8];
    snprintf(hex, sizeof hex, "0x%04X", unknown);
    add(std::string("unknown switches ") + hex + " (no effect)");
  }
  return words;
}

void PrintExecutionLevel(const std::string& file) {
  std::string image(kStubSize, '\0');
  FILE* in = fopen(file.c_str(), "rb");
  size_t got = in ? fread(&image[0], 1, image.size(), in) : 0;
  if (in) fclose(in);
  image.resize(got);
  printf("execution level: %s\n", ExecutionLevel(image).c_str());
}

void PrintConfig(int codePage) {
  if (sfxConfig.archiveBase == kStubSize) {
    printf("configuration block: none (the dialog's defaults)\n");
  } else {
    printf("configuration block:\n");
    PrintField("intro text", sfxConfig.hasIntroText ? Quoted(program.introText, codePage) : "none");
    PrintField("default folder", sfxConfig.hasDefaultFolder
                                     ? Quoted(program.defaultFolder, codePage) + FolderMeaning()
                                     : "none (the current folder)");
    PrintField("run command", sfxConfig.hasRunCommand ? RunCommandParts(codePage) : "none");
    PrintField("switches", RecordSwitchesInWords(sfxConfig.recordSwitches));
  }
  PrintField("file list button", sfxConfig.fileListEnabled ? "shown" : "hidden");
  PrintField("overwrite box", std::string(sfxConfig.hideOverwriteOption ? "hidden" : "shown") +
                                  ", " + (sfxConfig.overwriteChecked ? "checked" : "unchecked") +
                                  (sfxConfig.overwriteChecked ? " (existing files are overwritten)"
                                                              : " (existing files are skipped)"));
  printf("archiveBase: 0x%X\n", static_cast<unsigned>(sfxConfig.archiveBase));
}

// The name as the stub takes it, in UTF-8: a UTF-8 name through the ANSI code
// page (1252 here), a raw name read in codePage; a name the stub refuses for
// want of an ANSI form is shown with its bytes and marked.
std::string NameForTerminal(const HeaderRecord& header, int codePage) {
  char ansi[kNameBufferSize + 1];
  NameConversion conversion = ConvertHeaderName(header, ansi);
  std::string text = header.name.substr(0, header.name.find('\0'));
  if (conversion == kNameConverted) return FromCodePage(ansi, kDefaultCodePage);
  if (conversion == kNameRaw) return FromCodePage(text, codePage);
  std::string shown = IsValidUtf8(text) ? text : FromCodePage(text, codePage);
  return shown + "  (no form in code page 1252: the stub refuses it there)";
}

void PrintEntries(int codePage) {
  printf("%-10s %-6s %-6s %10s %10s %-8s  %s\n", "header", "method", "flags", "compressed", "size",
         "crc32", "name");
  std::vector<HeaderRecord> records = ReadHeaderRecords();
  for (const HeaderRecord& r : records) {
    printf("0x%08X %-6u 0x%04X %10u %10u %08X  %s\n", static_cast<unsigned>(r.position), r.method,
           r.flags, r.compressedSize, r.size, r.crc32, NameForTerminal(r, codePage).c_str());
  }
  printf("%zu entries\n", records.size());
}

int RunInfo(const InfoOptions& options) {
  if (!OpenSfxFile(options.file)) return kExitBadInput;
  PrintExecutionLevel(options.file);
  PrintConfig(options.codePage);
  // -q: the block alone.
  if (!consoleUi.quiet) PrintEntries(options.codePage);
  CloseSfxFile();
  return kExitOk;
}

}  // namespace

void AddInfo(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand(
      "info",
      "Show what an SFX file holds. The execution level the stub asks for, the configuration "
      "block as stored, where the archive starts, and every local header the stub's forward "
      "walk finds (position, method, flags, sizes, CRC-32, name). Texts and names are shown "
      "in UTF-8.");
  info->add_option("FILE", options->file, "the SFX file")->required();
  info->add_option("--codepage", options->codePage,
                   "Windows code page the texts and raw names were written in (default 1252)")
      ->type_name("N")
      ->check(CodePageProblem);
  AddVerbosityOptions(info);
  info->footer("Example:\n  qpsfx info setup.exe");
  info->callback([options] { SetExitCode(RunInfo(*options)); });
}
