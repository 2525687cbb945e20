// qpsfx info: shows the configuration block and the local headers of an SFX file,
// read exactly as the stub reads them.
#include <stdio.h>

#include <string>
#include <vector>

#include "archive/cursor.h"
#include "platform/files.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/walk_session.h"

namespace {

void PrintField(const char* label, const std::string& value) {
  printf("  %-18s %s\n", label, value.c_str());
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// The run command as the launch splits it: the program, then after the first
// '|' the parameters.
std::string RunCommandParts() {
  std::string command = runCommand;
  size_t bar = command.find('|');
  if (bar == std::string::npos) return "program \"" + command + "\", no parameters";
  return "program \"" + command.substr(0, bar) + "\", parameters \"" + command.substr(bar + 1) +
         "\"";
}

void PrintConfig() {
  if (archiveBase == kStubSize) {
    printf("configuration block: none (the dialog's defaults)\n");
  } else {
    printf("configuration block:\n");
    PrintField("intro text", sfxConfig.hasIntroText ? Quoted(introText) : "none");
    PrintField("default folder",
               sfxConfig.hasDefaultFolder ? Quoted(defaultFolder) : "none (the current folder)");
    PrintField("run command", sfxConfig.hasRunCommand ? RunCommandParts() : "none");
  }
  PrintField("file list button", sfxConfig.fileListEnabled ? "shown" : "hidden");
  PrintField("overwrite box", std::string(sfxConfig.hideOverwriteOption ? "hidden" : "shown") +
                                  ", " + (sfxConfig.overwriteChecked ? "checked" : "unchecked") +
                                  (sfxConfig.overwriteChecked ? " (existing files are overwritten)"
                                                              : " (existing files are skipped)"));
  printf("archiveBase: 0x%X\n", static_cast<unsigned>(archiveBase));
}

void PrintEntries() {
  printf("%-10s %-6s %-6s %10s %10s %-8s  %s\n", "header", "method", "flags", "compressed", "size",
         "crc32", "name");
  std::vector<HeaderRecord> records = ReadHeaderRecords();
  for (const HeaderRecord& r : records) {
    printf("0x%08X %-6u 0x%04X %10u %10u %08X  %s\n", static_cast<unsigned>(r.position), r.method,
           r.flags, r.compressedSize, r.size, r.crc32, r.name.c_str());
  }
  printf("%zu entries\n", records.size());
}

int RunInfo(const std::string& file) {
  if (!OpenSfxFile(file)) return kExitBadInput;
  PrintConfig();
  // -q: the block alone.
  if (!consoleUi.quiet) PrintEntries();
  CloseSfxFile();
  return kExitOk;
}

}  // namespace

void AddInfo(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* info = app.add_subcommand(
      "info",
      "Show what an SFX file holds. Its configuration block as stored, where its archive "
      "starts, and every local header the stub's forward walk finds (position, method, "
      "flags, sizes, CRC-32, name).");
  info->footer("Example:\n  qpsfx info setup.exe");
  info->add_option("FILE", *file, "the SFX file")->required();
  AddVerbosityOptions(info);
  info->callback([file] { SetExitCode(RunInfo(*file)); });
}
