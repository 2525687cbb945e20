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
  SetLocalHeaderSignature();
  SeekArchive(archiveBase, 0);
  int entries = 0;
  while (ReadLocalHeader()) {
    int32_t entryPos = archivePos;
    std::vector<char> name(localHeader.nameLength);
    int32_t got = ReadFromFile(archiveHandle, name.data(), localHeader.nameLength);
    name.resize(static_cast<size_t>(got));
    printf("0x%08X %-6u 0x%04X %10u %10u %08X  %s\n", static_cast<unsigned>(entryPos),
           localHeader.method, localHeader.flags, localHeader.compressedSize,
           localHeader.uncompressedSize, localHeader.crc32,
           std::string(name.begin(), name.end()).c_str());
    ++entries;
    SeekArchive(NextHeaderPosition(entryPos), 0);
  }
  printf("%d entries\n", entries);
}

int RunInfo(const std::string& file) {
  if (!OpenSfxFile(file)) return kExitBadInput;
  PrintConfig();
  PrintEntries();
  CloseSfxFile();
  return kExitOk;
}

}  // namespace

void AddInfo(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* info = app.add_subcommand(
      "info",
      "Show the configuration block of an SFX file, where its archive starts, and every local "
      "header the stub's forward walk finds (position, method, flags, sizes, CRC-32, name).");
  info->add_option("FILE", *file, "the SFX file")->required();
  info->callback([file] { SetExitCode(RunInfo(*file)); });
}
