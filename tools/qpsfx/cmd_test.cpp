// qpsfx test: the extract walk over the selected entries into a sink that keeps
// nothing, so every entry is decoded and its CRC-32 checked as the stub would,
// without a byte written to disk; prints one line per entry.
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/walk_session.h"

namespace {

// Stands for the target folder; nothing is ever made below it.
const char kSinkFolder[] = "C:\\qpsfx-test";

struct TestOptions {
  std::string file;
  EntrySelection selection;
};

// Why the entry at index failed: the walk's message that names it, else a
// decoded entry whose CRC-32 did not match, else the walk never got there.
std::string FailureOf(const std::string& name, int32_t index) {
  std::string path = std::string(kSinkFolder) + "\\" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::string parent = path.substr(0, path.find_last_of('\\'));
  for (const ShownMessage& message : consoleUi.shown) {
    if (message.text == "Invalid filename " + name || message.text == "Cannot open file " + path ||
        message.text == "Error in directory " + parent) {
      return message.text;
    }
  }
  const std::vector<int32_t>& decoded = consoleUi.decodedItems;
  if (std::find(decoded.begin(), decoded.end(), index) != decoded.end()) return "CRC-32 mismatch";
  return "not extracted";
}

// The walk's own verdict on a damaged archive, an empty one or a walk that
// stopped: said once at the end.
void PrintWalkFailures() {
  for (const ShownMessage& message : consoleUi.shown) {
    if (message.text.rfind("Couldn't", 0) == 0 || message.text == "Unknown compression type" ||
        message.text.rfind("Invalid filename", 0) == 0 || message.text.rfind("Error", 0) == 0) {
      PrintError(message.text);
    }
  }
}

int RunTest(const TestOptions& options) {
  WalkSession session;
  if (!session.Open(options.file)) return kExitBadInput;
  if (!session.Select(options.selection)) return kExitBadInput;
  consoleUi.shown.clear();
  consoleUi.decodedItems.clear();
  bool allGood = session.Walk(kSinkFolder, kOverwrite, true);
  const EntryListModel& entries = session.entries();
  for (size_t i = 0; i < entries.names.size(); ++i) {
    if (!session.WasSelected(i)) continue;
    if (session.StoppedByPassword(i)) {
      allGood = false;
      continue;
    }
    std::string name = Visible(ShownText(entries.names[i]));
    if (entries.selected[i]) {
      printf("FAILED  %s: %s\n", name.c_str(),
             Visible(FailureOf(entries.names[i], static_cast<int32_t>(i))).c_str());
      allGood = false;
    } else if (!consoleUi.quiet) {
      printf("OK      %s\n", name.c_str());
    }
  }
  PrintWalkFailures();
  std::string passwordStop = session.PasswordStopMessage();
  if (!passwordStop.empty()) PrintError(passwordStop);
  if (entries.names.empty()) PrintError("no entries");
  session.Close();
  return allGood ? kExitOk : kExitFailed;
}

}  // namespace

void AddTest(CLI::App& app) {
  auto options = std::make_shared<TestOptions>();
  CLI::App* test = app.add_subcommand(
      "test",
      "Test an SFX file: decode every entry (or those the PATTERNs select) and check its CRC-32 "
      "with the stub's own core, writing nothing to disk. One line per entry, OK or the "
      "failure (-q: failures only). Exit 0 only when all are good.");
  test->add_option("FILE", options->file, "the SFX file")->required();
  AddSelectionOptions(test, options->selection);
  AddPasswordOptions(test);
  AddCodePageOption(test);
  AddVerbosityOptions(test);
  test->footer(
      "Examples:\n"
      "  qpsfx test setup.exe\n"
      "  qpsfx test -q --password-file pw.txt setup.exe 'bin/*'");
  test->callback([options] { SetExitCode(RunTest(*options)); });
}
