// qpsfx extract: what the stub does on Extract, into a folder of the host: list,
// select all entries (or the named ones), extract. Never starts the run command;
// prints it as the stub would start it.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "archive/walk.h"
#include "platform/memory.h"
#include "startup/config_block.h"
#include "startup/launch.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/walk_session.h"

namespace {

struct ExtractOptions {
  std::string file;
  std::string folder;
  bool overwrite = false;
  bool skipExisting = false;
  EntrySelection selection;
  std::string transcript;
};

// DIR as an absolute path without trailing '/', so that names are written below
// it and "##" in the run command stands for it as the stub would see it.
std::string AbsoluteFolder(const std::string& folder) {
  std::string path = folder;
  if (path.empty() || path[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    std::string base = cwd ? cwd : ".";
    free(cwd);
    path = folder.empty() || folder == "." ? base : base + "/" + folder;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string WithSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// True when program lies below the target folder but is none of the names that
// this run extracted: the stub would start it all the same, and fail.
bool StartsAFileNotExtracted(const std::string& program, const std::vector<std::string>& done) {
  std::string below = WithSlashes(extraction.targetFolder);
  if (below.empty() || below.back() != '/') below += '/';
  std::string path = WithSlashes(program);
  if (path.compare(0, below.size(), below) != 0) return false;
  std::string name = path.substr(below.size());
  for (const std::string& extracted : done) {
    if (strcasecmp(extracted.c_str(), name.c_str()) == 0) return false;
  }
  return true;
}

// What the stub would start after this extraction; qpsfx never starts it.
void PrintRunCommand(const std::vector<std::string>& done) {
  char* program = ExpandCommandPart(kCommandProgram);
  char* parameters = ExpandCommandPart(kCommandParameters);
  printf("the SFX file would start: \"%s\"", Visible(program).c_str());
  if (parameters[0]) printf(" with parameters \"%s\"", Visible(parameters).c_str());
  if (StartsAFileNotExtracted(program, done)) printf(" (not among the extracted files)");
  printf("\n");
  if (sfxConfig.recordSwitches & kSetupModeSwitch) {
    printf(
        "in setup mode: it would start in \"%s\" and be waited for; its exit code would be "
        "the SFX file's (2 when it cannot start), and a private \"##\" folder would be "
        "removed afterwards\n",
        extraction.targetFolder);
  }
  ReleaseMemory(parameters);
  ReleaseMemory(program);
}

// The policy for existing files: the block's, as the main dialog starts with it,
// unless an option overrides it.
WritePolicy ChosenWritePolicy(const ExtractOptions& options) {
  if (options.overwrite) return kOverwrite;
  if (options.skipExisting) return kSkipExisting;
  return sfxConfig.writePolicy;
}

// What the walk did, after its lines per entry: -v names the entries extracted
// and skipped; every entry left selected is an error (those a password stopped,
// one error for all), and after an incomplete walk it stays selected in the
// stub's dialog. Then the walk's summary, with the count of files skipped.
void ReportOutcome(const WalkSession& session, bool complete) {
  std::vector<std::string> done = session.ExtractedNames();
  std::vector<std::string> skipped = session.SkippedNames();
  if (consoleUi.verbose) {
    std::set<std::string> skippedSet(skipped.begin(), skipped.end());
    for (const std::string& name : done) {
      printf("%s %s\n", skippedSet.count(name) ? "skipped (it exists)" : "extracted",
             Visible(ShownText(name)).c_str());
    }
  }
  const EntryListModel& entries = session.entries();
  for (size_t i = 0; i < entries.names.size(); ++i) {
    if (!entries.selected[i]) continue;
    if (!session.StoppedByPassword(i)) {
      auto reason = consoleUi.entryErrors.find(static_cast<int32_t>(i));
      PrintError("not extracted: " + ShownText(entries.names[i]) +
                 (reason == consoleUi.entryErrors.end()
                      ? std::string()
                      : std::string(" (") + strerror(reason->second) + ")"));
    }
    // The stub's dialog stays open only after an incomplete walk.
    if (!complete) consoleUi.transcript.push_back(TranscriptLine("selected", entries.names[i]));
  }
  std::string passwordStop = session.PasswordStopMessage();
  if (!passwordStop.empty()) PrintError(passwordStop);
  PrintHeldSummary();
  if (!skipped.empty() && !consoleUi.quiet) {
    printf("%zu existing %s skipped (--overwrite replaces them)\n", skipped.size(),
           skipped.size() == 1 ? "file" : "files");
  }
  if (complete && sfxConfig.hasRunCommand) {
    PrintRunCommand(done);
    consoleUi.transcript.push_back("run");
  }
}

int RunExtract(const ExtractOptions& options) {
  std::string folder = AbsoluteFolder(options.folder);
  if (folder.size() > 255) {
    PrintError("the folder " + folder +
               " is longer than 255 characters, more than the stub's "
               "target folder holds");
    return kExitBadInput;
  }
  WalkSession session;
  if (!session.Open(options.file)) return kExitBadInput;
  // An archive without entries: the stub showed what its listing found before
  // its dialog, and its Extract then walks the archive all the same.
  if (session.entries().names.empty()) PrintShownSince(session.firstListMessage());
  if (!session.Select(options.selection)) return kExitBadInput;
  consoleUi.holdSummary = true;
  bool complete = session.Walk(folder, ChosenWritePolicy(options), false);
  ReportOutcome(session, complete);
  session.Close();
  return complete ? kExitOk : kExitFailed;
}

// Writes the transcript, one line each, to path (nothing when path is empty).
void WriteTranscript(const std::string& path) {
  if (path.empty()) return;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    PrintError("cannot write " + path + " (" + SystemReason() + ")");
    return;
  }
  for (const std::string& line : consoleUi.transcript) fprintf(file, "%s\n", line.c_str());
  fclose(file);
}

}  // namespace

void AddExtract(CLI::App& app) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* extract = app.add_subcommand(
      "extract",
      "Extract an SFX file as the stub does when Extract is pressed. Every entry, or those the "
      "PATTERNs select, is written below FOLDER, with the stub's messages on stderr. The run "
      "command is never started; qpsfx says what the SFX file would start.");
  extract->footer(
      "Examples:\n"
      "  qpsfx extract -d out setup.exe\n"
      "  qpsfx extract -d out setup.exe 'docs/*' -x '*.bak'\n"
      "  qpsfx extract --password-file pw.txt -d out setup.exe");
  extract->add_option("FILE", options->file, "the SFX file")->required();
  AddSelectionOptions(extract, options->selection);
  extract
      ->add_option("-d,--directory", options->folder,
                   "the target folder (default: the current directory; the block's default "
                   "folder, \"##\" included, is not used)")
      ->type_name("FOLDER");
  CLI::Option* overwrite =
      extract->add_flag("--overwrite", options->overwrite, "overwrite existing files");
  CLI::Option* skip = extract->add_flag("--skip-existing", options->skipExisting,
                                        "leave existing files as they are");
  overwrite->excludes(skip);
  AddPasswordOptions(extract);
  AddCodePageOption(extract);
  AddVerbosityOptions(extract);
  extract
      ->add_option("--transcript", options->transcript,
                   "write what a user of the stub would see to FILE, one line each: message "
                   "boxes (icon and text), password prompts, the entries left selected after "
                   "an incomplete extraction, \"run\" when the run command would start")
      ->type_name("FILE");
  extract->callback([options] {
    SetExitCode(RunExtract(*options));
    WriteTranscript(options->transcript);
  });
}
