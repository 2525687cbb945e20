// qpsfx: makes, lists, tests and extracts Quillpack SFX files on Linux, reading
// them with the very same core as the stub.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>

#include "archive/code_pages.h"
#include "platform/host_system.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/help_format.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"

namespace {

const char kVersion[] = "qpsfx 2.0 (Quillpack SFX 2.0)";

// The one table of exit codes, at the foot of every help page.
const char kExitStatus[] =
    "Exit status:\n"
    "  0      success\n"
    "  1      entries not extracted or not intact\n"
    "  2      usage, input or output errors\n"
    "  128+N  interrupted by signal N (SIGINT, SIGTERM, SIGHUP)";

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

// What the parser did not expect: the first unknown option, which also left its
// value without a place, else the first extra argument.
std::string ExtraArgumentText(const std::string& extras) {
  std::istringstream words(extras);
  std::string word;
  std::string first;
  while (words >> word) {
    if (word[0] == '-') return "unknown option '" + word + "'";
    if (first.empty()) first = word;
  }
  return "unexpected argument '" + first + "'";
}

// An option before the command that the program does not know; the parser
// would only say that a command is required.
bool IsProgramOption(const std::string& word) {
  for (const char* option : {"-h", "--help", "-V", "--version"}) {
    if (word == option) return true;
  }
  return false;
}

// A parse error in qpsfx's voice, with the help page to turn to.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error) {
  std::string where = "qpsfx";
  for (const CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
  std::string text = error.what();
  // "The following argument(s) was/were not expected: x --frob"
  size_t extras = text.find("not expected: ");
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && extras != std::string::npos) {
    text = ExtraArgumentText(text.substr(extras + strlen("not expected: ")));
  }
  if (text == "A subcommand is required") text = "a command is required";
  // "PATH is required" keeps its capitals; "The ..." starts small after the prefix.
  if (text.size() > 1 && !isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(tolower(static_cast<unsigned char>(text[0])));
  }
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
  // Names and texts in UTF-8, as Linux names files and as a Windows process that
  // takes UTF-8 reads them; the reading commands may choose the system code page.
  StartTextCodePages(kUtf8CodePage, kDefaultCodePage);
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
  app.footer(
      "Run 'qpsfx help COMMAND' or 'qpsfx COMMAND --help' for the options of a command.\n\n" +
      std::string(kExitStatus));
  for (const Command& command : kCommands) command.add(app);
  AddHelp(app);
  for (CLI::App* command : app.get_subcommands({})) {
    command->group("Commands");
    std::string footer = command->get_footer();
    command->footer(footer.empty() ? kExitStatus : footer + "\n\n" + kExitStatus);
  }

  if (arguments.size() > 1 && arguments[1][0] != '-' && !IsCommand(arguments[1])) {
    PrintError("unknown command '" + arguments[1] + "'; see 'qpsfx --help'");
    return kExitBadInput;
  }
  if (arguments.size() > 1 && arguments[1][0] == '-' && !IsProgramOption(arguments[1])) {
    PrintError("unknown option '" + arguments[1] + "'; see 'qpsfx --help'");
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
