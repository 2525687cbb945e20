// qpsfx: makes, lists, tests and extracts Quillpack SFX files on Linux, reading
// them with the very same core as the stub.
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/posix_host.h"
#include "tools/qpsfx/commands.h"

static std::vector<AddCommand>& Commands() {
  static std::vector<AddCommand> commands;
  return commands;
}

CommandRegistration::CommandRegistration(AddCommand add) { Commands().push_back(add); }

static int exitCode = kExitOk;

void SetExitCode(int code) { exitCode = code; }

// An interrupted command leaves no temporary file behind and ends as a shell
// reports a death by that signal.
static void RemoveDebrisAndExit(int signal) {
  RemoveTemporaryFileInFlight();
  const int kSignalExitBase = 128;
  _exit(kSignalExitBase + signal);
}

static void RemoveDebrisOnInterruption() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    struct sigaction previous;
    action.sa_handler = RemoveDebrisAndExit;
    sigemptyset(&action.sa_mask);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int main(int argc, char** argv) {
  RemoveDebrisOnInterruption();
  CLI::App app{
      "qpsfx - makes and reads Quillpack SFX files: self-extracting ZIP archives for 32-bit "
      "Windows.\nThe reading commands use the stub's own archive, inflate and integrity code."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "qpsfx 1.0");
  for (AddCommand add : Commands()) add(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitBadInput;
  }
  return exitCode;
}
