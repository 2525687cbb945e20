// qpsfx info: shows the configuration block and the local headers of an SFX file,
// read exactly as the stub reads them.
#include <stdio.h>

#include <string>
#include <vector>

#include "archive/cursor.h"
#include "archive/entry_name_encoding.h"
#include "platform/files.h"
#include "platform/posix/posix_host.h"
#include "startup/config_block.h"
#include "startup/startup.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/execution_level.h"
#include "tools/qpsfx/text_encoding.h"

namespace {

// The longest name the stub's walk reads.
const int32_t kMaxNameBytes = 258;

struct InfoOptions {
  std::string file;
  int codePage = kDefaultCodePage;
};

// The texts are shown in UTF-8, read in the code page they were written in.
void PrintText(const char* label, bool present, const char* text, int codePage) {
  printf("  %-22s %s\"%s\"\n", label, present ? "" : "(none) ",
         FromCodePage(text, codePage).c_str());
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
  if (archiveBase == kStubSize) {
    printf("configuration block: none\n");
  } else {
    printf("configuration block:\n");
    PrintText("intro text", sfxConfig.hasIntroText, introText, codePage);
    PrintText("default folder", sfxConfig.hasDefaultFolder, defaultFolder, codePage);
    PrintText("run command", sfxConfig.hasRunCommand, runCommand, codePage);
  }
  printf("  %-22s %s\n", "fileListEnabled", sfxConfig.fileListEnabled ? "true" : "false");
  printf("  %-22s %s\n", "hideOverwriteOption", sfxConfig.hideOverwriteOption ? "true" : "false");
  printf("  %-22s %d\n", "overwriteControlId", sfxConfig.overwriteControlId);
  printf("  %-22s %d\n", "overwriteChecked", sfxConfig.overwriteChecked);
  printf("archiveBase: 0x%X\n", static_cast<unsigned>(archiveBase));
}

// The name as the stub takes it, in UTF-8: a UTF-8 name through the ANSI code
// page (1252 here), a raw name read in codePage; a name the stub refuses for
// want of an ANSI form is shown with its bytes and marked.
std::string NameForTerminal(const std::vector<char>& name, const std::vector<char>& extra,
                            int codePage) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(name.data());
  char ansi[kMaxNameBytes + 1];
  NameConversion conversion =
      ConvertEntryName(localHeader.flags, raw, static_cast<int32_t>(name.size()),
                       reinterpret_cast<const uint8_t*>(extra.data()),
                       static_cast<int32_t>(extra.size()), ansi, kMaxNameBytes);
  std::string text(name.begin(), name.end());
  text = text.substr(0, text.find('\0'));
  if (conversion == kNameConverted) return FromCodePage(ansi, kDefaultCodePage);
  if (conversion == kNameRaw) return FromCodePage(text, codePage);
  std::string shown = IsValidUtf8(text) ? text : FromCodePage(text, codePage);
  return shown + "  (no form in code page 1252: the stub refuses it there)";
}

void PrintEntries(int codePage) {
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
    std::vector<char> extra(localHeader.extraLength);
    got = ReadFromFile(archiveHandle, extra.data(), localHeader.extraLength);
    extra.resize(static_cast<size_t>(got));
    printf("0x%08X %-6u 0x%04X %10u %10u %08X  %s\n", static_cast<unsigned>(entryPos),
           localHeader.method, localHeader.flags, localHeader.compressedSize,
           localHeader.uncompressedSize, localHeader.crc32,
           NameForTerminal(name, extra, codePage).c_str());
    ++entries;
    SeekArchive(NextHeaderPosition(entryPos), 0);
  }
  printf("%d entries\n", entries);
}

int RunInfo(const InfoOptions& options) {
  SetProgramPath(options.file);
  if (!StartUp()) {
    ShutDown();
    return kExitBadInput;
  }
  PrintExecutionLevel(options.file);
  PrintConfig(options.codePage);
  PrintEntries(options.codePage);
  ShutDown();
  return kExitOk;
}

void AddInfo(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand(
      "info",
      "Show the execution level the stub asks for, the configuration block of an SFX file, "
      "where its archive starts, and every local header the stub's forward walk finds "
      "(position, method, flags, sizes, CRC-32, name). Texts and names are shown in UTF-8.");
  info->add_option("FILE", options->file, "the SFX file")->required();
  info->add_option("--codepage", options->codePage,
                   "Windows code page the texts and raw names were written in (default 1252)")
      ->check(CodePageProblem);
  info->callback([options] { SetExitCode(RunInfo(*options)); });
}

CommandRegistration registration(AddInfo);

}  // namespace
