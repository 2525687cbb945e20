// qpsfx info: shows the stub's execution level and resources, the configuration
// block and the local headers of an SFX file, read exactly as the stub reads them.
#include <stdio.h>

#include <string>
#include <vector>

#include "archive/entry_name_encoding.h"
#include "platform/messages.h"
#include "startup/config_block.h"
#include "startup/image_end.h"
#include "startup/private_folder.h"
#include "startup/startup.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/execution_level.h"
#include "tools/qpsfx/stub_customisation.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/walk_session.h"

namespace {

struct InfoOptions {
  std::string file;
};

void PrintField(const char* label, const std::string& value) {
  printf("  %-18s %s\n", label, Visible(value).c_str());
}

// A text of the block, as the start-up converted it into UTF-8.
std::string Quoted(const std::string& text) { return "\"" + ShownText(text) + "\""; }

// The run command as the launch splits it: the program, then after the first
// '|' the parameters.
std::string RunCommandParts() {
  std::string command = program.runCommand;
  size_t bar = command.find('|');
  if (bar == std::string::npos) return "program " + Quoted(command) + ", no parameters";
  return "program " + Quoted(command.substr(0, bar)) + ", parameters " +
         Quoted(command.substr(bar + 1));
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

// The stub's image in the file: its first bytes up to where the block or the
// archive begins.
std::string StubImageOf(const std::string& file, int32_t imageEnd) {
  std::string image(imageEnd, '\0');
  FILE* in = fopen(file.c_str(), "rb");
  size_t got = in ? fread(&image[0], 1, image.size(), in) : 0;
  if (in) fclose(in);
  image.resize(got);
  return image;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The execution level, the icon, the title and the version information.
void PrintStub(const std::string& image) {
  printf("execution level: %s\n", ExecutionLevel(image).c_str());
  StubResources resources;
  std::string error;
  if (!ReadStubResources(image, resources, error)) {
    printf("resources: unreadable (%s)\n", error.c_str());
    return;
  }
  printf("icon: %s\n", resources.iconSizes.empty() ? "none" : Joined(resources.iconSizes).c_str());
  std::string title = resources.title.empty()
                          ? "\"" + std::string(kMessageCaption) + "\" (the stock caption)"
                          : "\"" + resources.title + "\"";
  printf("title: %s\n", title.c_str());
  printf("version information: file %s, product %s\n", resources.fileVersion.c_str(),
         resources.productVersion.c_str());
  for (const auto& field : resources.versionStrings) {
    PrintField(field.first.c_str(), "\"" + field.second + "\"");
  }
}

void PrintConfig(int32_t imageEnd) {
  if (sfxConfig.archiveBase == imageEnd) {
    printf("configuration block: none (the dialog's defaults)\n");
  } else {
    printf("configuration block:\n");
    PrintField("intro text", sfxConfig.hasIntroText ? Quoted(program.introText) : "none");
    PrintField("default folder", sfxConfig.hasDefaultFolder
                                     ? Quoted(program.defaultFolder) + FolderMeaning()
                                     : "none (the current folder)");
    PrintField("run command", sfxConfig.hasRunCommand ? RunCommandParts() : "none");
    PrintField("switches", RecordSwitchesInWords(sfxConfig.recordSwitches));
  }
  PrintField("file list button", sfxConfig.fileListEnabled ? "shown" : "hidden");
  bool overwrite = sfxConfig.writePolicy == kOverwrite;
  PrintField("overwrite box", std::string(sfxConfig.hideOverwriteOption ? "hidden" : "shown") +
                                  ", " + (overwrite ? "checked" : "unchecked") +
                                  (overwrite ? " (existing files are overwritten)"
                                             : " (existing files are skipped)"));
  printf("archiveBase: 0x%X\n", static_cast<unsigned>(sfxConfig.archiveBase));
}

// The name as the stub takes it on a Windows that takes UTF-8; a name it
// refuses there is shown with its bytes and marked.
std::string NameForTerminal(const HeaderRecord& header) {
  char converted[kNameBufferSize + 1];
  NameConversion conversion = ConvertHeaderName(header, converted);
  std::string text = header.name.substr(0, header.name.find('\0'));
  if (conversion == kNameConverted) return ShownText(converted);
  if (conversion == kNameRaw) return ShownText(text);
  return ShownText(text) + "  (no UTF-8 form of " + std::to_string(kNameBufferSize) +
         " bytes or less: the stub refuses it)";
}

void PrintEntries() {
  printf("%-10s %-6s %-6s %10s %10s %-8s  %s\n", "header", "method", "flags", "compressed", "size",
         "crc32", "name");
  std::vector<HeaderRecord> records = ReadHeaderRecords();
  for (const HeaderRecord& r : records) {
    printf("0x%08X %-6u 0x%04X %10u %10u %08X  %s\n", static_cast<unsigned>(r.position), r.method,
           r.flags, r.compressedSize, r.size, r.crc32, Visible(NameForTerminal(r)).c_str());
  }
  printf("%zu entries\n", records.size());
}

int RunInfo(const InfoOptions& options) {
  if (!OpenSfxFile(options.file)) return kExitBadInput;
  int32_t imageEnd = FindImageEnd();
  PrintStub(StubImageOf(options.file, imageEnd));
  PrintConfig(imageEnd);
  // -q: the block alone.
  if (!consoleUi.quiet) PrintEntries();
  CloseSfxFile();
  return kExitOk;
}

}  // namespace

void AddInfo(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand(
      "info",
      "Show what an SFX file holds. The execution level the stub asks for, its icon sizes, "
      "title and version information, the configuration "
      "block as stored, where the archive starts, and every local header the stub's forward "
      "walk finds (position, method, flags, sizes, CRC-32, name). Texts and names are shown "
      "in UTF-8.");
  info->add_option("FILE", options->file, "the SFX file")->required();
  AddCodePageOption(info);
  AddVerbosityOptions(info);
  info->footer("Example:\n  qpsfx info setup.exe");
  info->callback([options] { SetExitCode(RunInfo(*options)); });
}
