// qpsfx create: packs files and folders into a new SFX file: the embedded stub,
// the configuration block and a ZIP archive that the stub's forward walk reads
// and that every ZIP reader accepts as it stands. The sources are collected
// (source_collector.h), their names checked (name_check.h), then packed and
// written (entry_packer.h, entry_writer.h).
#include <errno.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/config_options.h"
#include "tools/qpsfx/entry_packer.h"
#include "tools/qpsfx/entry_writer.h"
#include "tools/qpsfx/name_check.h"
#include "tools/qpsfx/password_input.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/sfx_writer.h"
#include "tools/qpsfx/source_collector.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/zip_crypt.h"

namespace {

// The stub's password prompt reads into an 80-byte buffer.
const size_t kMaxPasswordLength = 79;
// Buffers from this size up are mapped on their own.
const int kOwnMappingFrom = 1 << 20;

struct CreateOptions {
  std::string output;
  std::vector<std::string> paths;
  std::string directory;
  int level = 12;
  bool best = false;
  int iterations = 15;
  std::string password;
  std::string passwordFile;
  bool askPassword = false;
  bool hasSeed = false;
  uint64_t seed = 0;
  std::string mtime;
  int jobs = 0;
  bool quiet = false;
  bool verbose = false;
  bool dryRun = false;
  ConfigOptions config;
};

// The password of --password, --password-file or -e (asked on the terminal).
std::string ChosenPassword(const CreateOptions& options) {
  std::string password = options.password;
  std::string error;
  if (!options.passwordFile.empty() && !ReadPasswordFile(options.passwordFile, password, error)) {
    Refuse(error);
  }
  if (options.askPassword && !AskNewPassword(password, error)) Refuse(error);
  return password;
}

// The size above which files are streamed; tests lower it through the
// environment to take that path with small files.
uint64_t StreamAbove(bool best) {
  const char* text = getenv("QPSFX_TEST_STREAM_ABOVE");
  if (text == nullptr) return best ? kBestStreamAbove : kDefaultStreamAbove;
  char* end = nullptr;
  unsigned long long value = strtoull(text, &end, 10);
  if (*text == '\0' || *end != '\0') Refuse(std::string("QPSFX_TEST_STREAM_ABOVE=") + text);
  return value;
}

PackSettings MakeSettings(const CreateOptions& options) {
  std::string password = ChosenPassword(options);
  PackSettings settings{options.level, options.best,      options.iterations,       password,
                        false,         DosDateTime{0, 0}, StreamAbove(options.best)};
  if (!password.empty() && password.size() > kMaxPasswordLength) {
    Refuse("the password is " + std::to_string(password.size()) +
           " bytes long; the stub's password prompt takes at most 79");
  }
  if (!options.mtime.empty()) {
    if (!ParseDosTime(options.mtime, settings.time)) {
      Refuse("--mtime " + options.mtime +
             ": give seconds since 1970 or YYYY-MM-DD[ HH:MM[:SS]], between 1980 and 2107");
    }
    settings.fixedTime = true;
  } else if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
    if (!ParseDosTime(epoch, settings.time) || std::string(epoch).find('-') != std::string::npos) {
      Refuse(std::string("SOURCE_DATE_EPOCH=") + epoch +
             " is not a count of seconds between 1980 and 2107");
    }
    settings.fixedTime = true;
  }
  return settings;
}

void DryRun(const std::vector<Source>& sources, const std::string& block) {
  uint64_t total = 0;
  for (const Source& source : sources) {
    if (source.isFolder) {
      printf("%12s  %s\n", "folder", source.name.c_str());
    } else {
      printf("%12llu  %s\n", static_cast<unsigned long long>(source.size), source.name.c_str());
    }
    total += source.size;
  }
  printf("%zu entries, %llu bytes, %s\n", sources.size(), static_cast<unsigned long long>(total),
         block.empty() ? "no configuration block" : "with a configuration block");
}

// The configuration block, with a warning when its intro text will not show whole.
std::string ConfigBlock(const ConfigOptions& config) {
  std::string block;
  std::string error;
  if (!MakeConfigBlock(config, block, error)) Refuse(error);
  std::string overflow = IntroOverflowWarning(block);
  if (!overflow.empty()) PrintWarning(overflow);
  return block;
}

// The output path, absolute when -C will change the working folder: -C moves
// the PATHs only, the output stays where the caller named it.
std::string OutputPath(const CreateOptions& options) {
  std::string output = options.output;
  if (!options.directory.empty() && output[0] != '/' && output != "-") {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) Refuse(std::string("cannot tell the current folder: ") + strerror(errno));
    output = std::string(cwd) + "/" + output;
    free(cwd);
  }
  return output;
}

// The sources the PATHs stand for, read relative to -C, with their names checked.
std::vector<Source> CollectSources(const CreateOptions& options, const std::string& output) {
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    Refuse("cannot enter " + options.directory + ": " + strerror(errno));
  }
  SourceCollector collector(output);
  for (const std::string& path : options.paths) collector.Add(path);
  CheckNames(collector.sources());
  // The stub would only say "Cannot read archive header" to the user.
  if (collector.sources().empty()) Refuse("nothing to pack: the PATHs hold no file and no folder");
  return collector.sources();
}

void PrintSummary(const CreateOptions& options, const std::vector<Source>& sources,
                  const SfxWriter& writer) {
  // The ratio is the archive's: the stub and the block cost the same whatever is packed.
  uint64_t inputBytes = TotalSize(sources);
  uint64_t outputBytes = writer.Offset();
  uint64_t archiveBytes = outputBytes - writer.ArchiveStart();
  printf("%s: %zu entries, %llu bytes in, %llu bytes out (archive %llu bytes, ratio %.1f%%)\n",
         options.output.c_str(), sources.size(), static_cast<unsigned long long>(inputBytes),
         static_cast<unsigned long long>(outputBytes),
         static_cast<unsigned long long>(archiveBytes),
         inputBytes == 0 ? 0.0 : 100.0 * archiveBytes / inputBytes);
}

int RunCreate(const CreateOptions& options) {
  std::string block = ConfigBlock(options.config);
  PackSettings settings = MakeSettings(options);
  std::string output = OutputPath(options);
  // Before -C moves the working folder: the icon file is named relative to the caller's.
  StubImage stub = StubFor(options.config);
  std::vector<Source> sources = CollectSources(options, output);
  if (options.dryRun) {
    DryRun(sources, block);
    return kExitOk;
  }
  HeaderRandom random = options.hasSeed ? HeaderRandom(options.seed) : HeaderRandom();
  std::string error;
  SfxWriter writer;
  if (!writer.Open(output, stub, block, error, options.output)) {
    Refuse(error);
  }
  // A file's buffers go back to the system once its entry is written: without a
  // fixed threshold glibc raises it as large buffers are freed, and keeps them
  // in the threads' heaps. Other C libraries have no such threshold.
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
  size_t jobs = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  WriteEntries(sources, settings, random, writer,
               WriteOptions{jobs, options.quiet, options.verbose});
  if (!writer.Finish(std::string(), error)) Refuse(error);
  if (!options.quiet) PrintSummary(options, sources, writer);
  return kExitOk;
}

}  // namespace

void AddCreate(CLI::App& app) {
  auto options = std::make_shared<CreateOptions>();
  CLI::App* create = app.add_subcommand(
      "create",
      "Pack files and folders into a new SFX file. Folders are packed with everything below "
      "them, in sorted order; entry names are the paths as given (relative, with '/').");
  create->footer(
      "Examples:\n"
      "  qpsfx create -o setup.exe -C dist .\n"
      "  qpsfx create -o setup.exe --intro 'Installs Example 1.0.' --temp-folder \\\n"
      "      --run '##setup.exe' -C dist .\n"
      "  qpsfx create -o private.exe -e --folder 'C:\\Private' notes/");
  create
      ->add_option("-o,--output", options->output, "the SFX file to write (\"-\": standard output)")
      ->type_name("FILE")
      ->required();
  create->add_option("PATH", options->paths, "files and folders to pack")->required();
  create->add_option("-C,--directory", options->directory, "read the PATHs relative to this folder")
      ->type_name("FOLDER");
  auto* level = create
                    ->add_option("--level", options->level,
                                 "deflate level, 0 (store) to 12 (smallest, the default)")
                    ->type_name("N")
                    ->check(CLI::Range(0, 12));
  auto* best = create->add_flag("--best", options->best,
                                "search harder for the smallest deflate stream (zopfli, slow)");
  best->excludes(level);
  create->add_option("--iterations", options->iterations, "zopfli iterations with --best")
      ->type_name("N")
      ->check(CLI::Range(1, 1000))
      ->needs(best);
  CLI::Option* password =
      create
          ->add_option("--password", options->password,
                       "encrypt every file with the traditional ZIP encryption (1 to 79 bytes; "
                       "visible to other users in the process list: prefer -e or "
                       "--password-file)")
          ->type_name("PW")
          ->check([](const std::string& text) {
            return text.empty() ? std::string("the password must not be empty") : std::string();
          });
  CLI::Option* passwordFile =
      create
          ->add_option("--password-file", options->passwordFile,
                       "encrypt with the password on the first line of FILE")
          ->type_name("FILE");
  CLI::Option* ask = create->add_flag("-e,--encrypt", options->askPassword,
                                      "encrypt with a password asked twice on the terminal");
  password->excludes(passwordFile)->excludes(ask);
  passwordFile->excludes(ask);
  create
      ->add_option("--seed", options->seed,
                   "fixed seed for the encryption headers, for reproducible tests")
      ->type_name("N")
      ->each([options](const std::string&) { options->hasSeed = true; });
  create
      ->add_option("--mtime", options->mtime,
                   "time of every entry: seconds since 1970 (UTC) or YYYY-MM-DD[ HH:MM[:SS]]; "
                   "SOURCE_DATE_EPOCH does the same")
      ->type_name("TIME");
  create->add_option("-j,--jobs", options->jobs, "threads that compress (default: one a core)")
      ->type_name("N")
      ->check(CLI::Range(1, 256));
  CLI::Option* quiet =
      create->add_flag("-q,--quiet", options->quiet, "no progress line and no summary");
  create->add_flag("-v,--verbose", options->verbose, "a line for every entry packed")
      ->excludes(quiet);
  create->add_flag("-n,--dry-run", options->dryRun, "show what would be packed, write nothing");
  AddConfigOptions(create, options->config);
  create->callback([options] { SetExitCode(RunRefusable([&] { return RunCreate(*options); })); });
}
