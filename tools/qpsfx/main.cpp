// qpsfx: makes, lists, tests and extracts Quillpack SFX files on Linux, reading
// them with the very same core as the stub.
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/host_system.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/help_format.h"
#include "tools/qpsfx/voice.h"

namespace {

const char kVersion[] = "qpsfx 2.0 (Quillpack SFX 2.0)";

// The commands, in the order the help lists them.
struct Command {
  const char* name;
  void (*add)(CLI::App& app);
};
const Command kCommands[] = {
    {"create", AddCreate}, {"wrap", AddWrap}, {"info", AddInfo},
    {"list", AddList},     {"test", AddTest}, {"extract", AddExtract},
};

int exitCode = kExitOk;

bool IsCommand(const std::string& word) {
  for (const Command& command : kCommands) {
    if (word == command.name) return true;
  }
  return word == "help";
}

// qpsfx help [COMMAND]: the page of the command, or the program's.
void AddHelp(CLI::App& app) {
  auto topic = std::make_shared<std::string>();
  CLI::App* help = app.add_subcommand("help", "Show the help of qpsfx or of one command.");
  help->add_option("COMMAND", *topic, "the command");
  help->callback([&app, topic] {
    const CLI::FormatterBase& format = *app.get_formatter();
    if (topic->empty()) {
      fputs(format.make_help(&app, "qpsfx", CLI::AppFormatMode::Normal).c_str(), stdout);
      return;
    }
    if (IsCommand(*topic)) {
      fputs(
          format
              .make_help(app.get_subcommand(*topic), "qpsfx " + *topic, CLI::AppFormatMode::Normal)
              .c_str(),
          stdout);
      return;
    }
    PrintError("unknown command '" + *topic + "'; see 'qpsfx --help'");
    SetExitCode(kExitBadInput);
  });
}

// A parse error in qpsfx's voice, with the help page to turn to.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error) {
  std::string where = "qpsfx";
  for (const CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
  std::string text = error.what();
  // "The following argument(s) was/were not expected: --frob x"
  size_t extras = text.find("not expected: ");
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && extras != std::string::npos) {
    std::string first = text.substr(extras + strlen("not expected: "));
    first = first.substr(0, first.find(' '));
    text = (first[0] == '-' ? "unknown option '" : "unexpected argument '") + first + "'";
  }
  if (text == "A subcommand is required") text = "a command is required";
  if (!text.empty()) text[0] = static_cast<char>(tolower(static_cast<unsigned char>(text[0])));
  PrintError(text + "; see '" + where + " --help'");
  return kExitBadInput;
}

}  // namespace

void SetExitCode(int code) { exitCode = code; }

// What may escape is std::bad_alloc or a fault in the fixed set-up of the options;
// the commands' own refusals and the parser's errors are caught below.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  RemoveDebrisOnInterruption();
  PrepareConsole();
  std::vector<std::string> arguments = ArgumentsAsUtf8(argc, argv);
  CLI::App app{
      "qpsfx makes and reads Quillpack SFX files: self-extracting ZIP archives for 32-bit "
      "Windows. The reading commands use the stub's own archive, inflate and integrity code, "
      "so their verdict on a file is the stub's."};
  app.name("qpsfx");
  app.formatter(std::make_shared<WrappedHelp>());
  app.require_subcommand(1);
  // "/tmp/x" is a path on Windows as on Linux, not an option (CLI11's default there).
  app.allow_windows_style_options(false);
  app.set_version_flag("-V,--version", kVersion);
  app.footer("Run 'qpsfx help COMMAND' or 'qpsfx COMMAND --help' for the options of a command.");
  for (const Command& command : kCommands) command.add(app);
  AddHelp(app);
  for (CLI::App* command : app.get_subcommands({})) command->group("Commands");

  if (arguments.size() > 1 && arguments[1][0] != '-' && !IsCommand(arguments[1])) {
    PrintError("unknown command '" + arguments[1] + "'; see 'qpsfx --help'");
    return kExitBadInput;
  }
  try {
    // CLI11 takes the arguments last first, without the program's name.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - 1);
    app.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return ReportParseError(app, e);
  }
  return exitCode;
}
