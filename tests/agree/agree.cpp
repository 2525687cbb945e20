// agree: the stub under Wine and qpsfx extract must do the same with every archive.
//
// Each archive of the set is wrapped behind the stub and extracted twice into
// fresh folders: by `qpsfx extract --overwrite --transcript`, and by the real stub
// under Wine, Extract pressed by the driver (qpdrive.exe --batch, one Wine start for
// the whole set). The two transcripts (message boxes with icon and text, password
// prompts, entries left selected, whether the run command started) and the two
// folder trees (names and bytes) must be the same. Every difference is named with
// the archive and the first line that differs.
//
//   agree --stub EXE --qpsfx PATH --driver EXE --marker EXE --wine-env SCRIPT
//         --wine-state DIR --work DIR [--walk DIR] [--inflate DIR] [--archives DIR]
//         [--only SUBSTRING]
//
// --archives holds ZIP archives made by other programs at test time; one named
// *-pw.zip is encrypted with the password kInteropPassword.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/support/sfx_builder.h"

namespace fs = std::filesystem;

namespace {

const char kInteropPassword[] = "Pass-w0rd";
// The seed archives of the walk corpus are encrypted with this password.
const char kWalkPassword[] = "pw";
// The flags of a block that changes nothing but adds its texts: the file list
// enabled, the overwrite box checked (as without a block).
const uint8_t kPlainBlockFlags = 0x0A;
// How long one driver wait may take (a walk over a large entry included).
const int kDriverTimeoutMs = 30000;

struct Case {
  std::string name;                  // names the archive in every report
  std::string archive;               // the ZIP bytes
  bool runCommand = false;           // a block whose run command starts the marker
  std::vector<std::string> replies;  // answers to the password prompts, in order
};

// Archives where the stub and qpsfx differ by design, with the reason. Each is a
// decision: the difference is shown in the report but does not fail the run.
const std::map<std::string, std::string>& Exceptions() {
  static const char kLetterCase[] =
      "Windows file names do not tell letter case apart, the host's do: where the stub "
      "writes the second name into the first one's file (or folder), qpsfx writes two";
  static const std::map<std::string, std::string> exceptions = {
      {"walk/seed-s5", kLetterCase},
      {"names/case-files", kLetterCase},
      {"names/case-folders", kLetterCase},
  };
  return exceptions;
}

// Archives whose difference belongs to work under way elsewhere, with where: shown
// in the report, not failing the run; once one agrees, the run says so, and the
// entry goes.
const std::map<std::string, std::string>& Pending() {
  static const std::map<std::string, std::string> pending = {};
  return pending;
}

// --- The set -------------------------------------------------------------------

std::vector<std::string> FilesOf(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty() || !fs::is_directory(folder)) return files;
  for (auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

void AddWalkCorpus(const std::string& folder, std::vector<Case>& cases) {
  for (const std::string& file : FilesOf(folder)) {
    cases.push_back({"walk/" + BaseName(file), ReadBytes(file), false, {kWalkPassword}});
  }
}

// Each stream as the data of one deflated entry, once with the CRC of what zlib
// decodes from it and once with a CRC that cannot match.
void AddInflateCorpus(const std::string& folder, std::vector<Case>& cases) {
  for (const std::string& file : FilesOf(folder)) {
    std::string stream = ReadBytes(file);
    ZipEntrySpec entry;
    entry.name = "data.bin";
    entry.method = kDeflated;
    entry.data = RawInflate(stream);
    entry.payload = stream;
    cases.push_back({"inflate/" + BaseName(file), BuildZip({entry}).bytes, false, {}});
    entry.crc = ZipCrc(entry.data) ^ 0x80000000u;
    cases.push_back({"inflate-badcrc/" + BaseName(file), BuildZip({entry}).bytes, false, {}});
  }
}

// The scripted answers every password archive gets: right, three times wrong,
// empty then right.
std::vector<std::vector<std::string>> AnswerSets(const std::string& right) {
  return {{right}, {"wrong", right + "x", "WRONG"}, {"", right}};
}

const char* AnswerSetName(size_t index) {
  static const char* names[] = {"right", "wrong", "empty"};
  return names[index];
}

void AddArchives(const std::string& folder, std::vector<Case>& cases) {
  for (const std::string& file : FilesOf(folder)) {
    std::string name = BaseName(file);
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "-pw.zip") == 0) {
      auto sets = AnswerSets(kInteropPassword);
      for (size_t i = 0; i < sets.size(); ++i) {
        cases.push_back(
            {"interop/" + name + "/" + AnswerSetName(i), ReadBytes(file), true, sets[i]});
      }
    } else {
      cases.push_back({"interop/" + name, ReadBytes(file), true, {}});
    }
  }
}

void AddPasswordCases(std::vector<Case>& cases) {
  ZipEntrySpec deflated = Entry("secret/one.txt", "first secret\n", kDeflated);
  deflated.password = "s3cret";
  ZipEntrySpec stored = Entry("two.txt", "second secret\n", kStored);
  stored.password = "s3cret";
  ZipEntrySpec other = Entry("three.txt", "a different password\n", kDeflated);
  other.password = "other";
  std::string archive = BuildZip({Entry("plain.txt", "plain\n", kDeflated), deflated, stored, other,
                                  Entry("last.txt", "x", kDeflated)})
                            .bytes;
  auto sets = AnswerSets("s3cret");
  for (size_t i = 0; i < sets.size(); ++i) {
    cases.push_back({std::string("password/") + AnswerSetName(i), archive, true, sets[i]});
  }
}

// Entry names that Windows and POSIX file systems treat differently, each in an
// archive of its own between two plain entries, so the walk's going on shows too.
void AddNameCases(std::vector<Case>& cases) {
  const std::string longName(200, 'n');
  struct NameCase {
    const char* label;
    std::vector<std::string> names;
    uint16_t flags = 0;  // of the named entries
  } table[] = {
      // Traversal forms.
      {"parent", {"../up.txt"}},
      {"parent-backslash", {"..\\up.txt"}},
      {"parent-inside", {"a/../../up.txt"}},
      {"parent-harmless", {"a/../in.txt"}},
      {"dot-folder", {"./dot.txt", "a/./b.txt"}},
      {"absolute", {"/abs.txt"}},
      {"absolute-backslash", {"\\abs.txt"}},
      {"drive", {"C:\\abs.txt"}},
      {"drive-relative", {"C:rel.txt"}},
      {"unc", {"\\\\server\\share\\x.txt"}},
      {"only-dots", {".."}},
      {"folder-dots", {"a/.."}},
      {"double-slash", {"a//b.txt"}},
      {"backslash-folders", {"dir\\sub\\f.txt"}},
      {"folder-entries", {"dir/", "dir/sub/", "dir/sub/f.txt"}},
      // Devices.
      {"device-con", {"CON"}},
      {"device-nul-ext", {"nul.txt"}},
      {"device-com1", {"COM1"}},
      {"device-folder", {"aux/x.txt"}},
      {"device-lpt", {"LPT1.log"}},
      // Reserved characters and endings Windows drops.
      {"colon", {"x:stream.txt"}},
      {"reserved", {"a<b.txt", "a>b.txt", "a\"b.txt", "a|b.txt", "a?b.txt", "a*b.txt"}},
      {"control",
       {"a\x01"
        "b.txt"}},
      {"trailing-dot", {"trailing."}},
      {"trailing-blank", {"trailing "}},
      {"trailing-in-folders", {"dir./f.txt", "dir /g.txt", "same.txt.", "same.txt"}},
      {"leading-blank", {" leading.txt"}},
      // Long names and paths.
      {"long-component", {std::string(255, 'c')}},
      {"too-long-component", {std::string(256, 'c')}},
      {"long-path", {longName + "/" + longName + ".txt"}},
      // A file where a folder must go, a folder where a file must go, a name twice.
      {"file-then-folder", {"x", "x/y.txt"}},
      {"folder-then-file", {"x/y.txt", "x"}},
      {"same-name-twice", {"twice.txt", "twice.txt"}},
      {"backslash-folder-entry", {"dir\\", "dir\\f.txt"}},
      // Case variants: one file on Windows, two on POSIX.
      {"case-files", {"Same.txt", "SAME.TXT"}},
      {"case-folders", {"dir/a.txt", "DIR/b.txt"}},
      // High bytes in names (8-bit text of the system's ANSI code page, 1252 in the
      // prefix), written in UTF-8 by both: the stub's manifest asks for UTF-8.
      {"latin1", {"caf\xE9.txt"}},
      // UTF-8 names (general purpose flag bit 11): Latin, Japanese, an emoji, and a
      // full-width dot pair, ordinary characters that must not turn into "..".
      {"utf8", {"caf\xC3\xA9/na\xC3\xAFve.txt"}, kUtf8NameFlag},
      {"utf8-unmappable", {"\xE6\x97\xA5\xE6\x9C\xAC.txt"}, kUtf8NameFlag},
      {"utf8-fullwidth-dots", {"\xEF\xBC\x8E\xEF\xBC\x8E/up.txt"}, kUtf8NameFlag},
      {"utf8-emoji", {"\xF0\x9F\x98\x80/\xCE\xA9.txt"}, kUtf8NameFlag},
  };
  for (auto& c : table) {
    std::vector<ZipEntrySpec> entries = {Entry("first.txt", "first\n", kDeflated)};
    int n = 0;
    for (const std::string& name : c.names) {
      bool folder = !name.empty() && name.back() == '/';
      entries.push_back(
          Entry(name, folder ? "" : "entry " + std::to_string(++n) + "\n", folder ? 0 : 8));
      entries.back().flags = c.flags;
    }
    entries.push_back(Entry("last.txt", "last\n", kDeflated));
    cases.push_back({std::string("names/") + c.label, BuildZip(entries).bytes, true, {}});
  }
}

// Entries whose data is laid out in the ways the walk reads differently: large,
// streamed with a data descriptor, stored and deflated.
void AddLayoutCases(std::vector<Case>& cases) {
  const size_t kLargeSize = 24u << 20;
  ZipEntrySpec large = Entry("large.txt", TextLikeBytes(kLargeSize, 7), kDeflated);
  ZipEntrySpec largeStored = Entry("large.bin", RandomBytes(kLargeSize / 4, 8), kStored);
  cases.push_back({"layout/large", BuildZip({large, largeStored}).bytes, true, {}});
  ZipEntrySpec streamed = Entry("streamed.txt", TextLikeBytes(70000, 9), kDeflated);
  streamed.streamed = true;
  ZipEntrySpec streamedStored = Entry("streamed.bin", "stored bytes", kStored);
  streamedStored.streamed = true;
  cases.push_back({"layout/streamed",
                   BuildZip({streamed, Entry("after.txt", "after", kDeflated)}).bytes,
                   true,
                   {}});
  cases.push_back({"layout/streamed-stored",
                   BuildZip({streamedStored, Entry("after.txt", "after", kDeflated)}).bytes,
                   true,
                   {}});
  // Streamed entries as other zippers write them, and ones that cannot be
  // delimited; data of another size than its header gives.
  ZipEntrySpec unsigned_ = streamed;
  unsigned_.descriptorSignature = false;
  ZipEntrySpec nested =
      Entry("nested.docx", BuildZip({Entry("word/x.xml", "x", kStored)}).bytes, kStored);
  nested.streamed = true;
  ZipEntrySpec lying = streamedStored;
  lying.descriptorCrc = 0x12345678;
  ZipEntrySpec sized = Entry("sized.txt", TextLikeBytes(5000, 10), kDeflated);
  sized.size = 100;
  const std::pair<const char*, ZipEntrySpec> oddities[] = {{"layout/streamed-unsigned", unsigned_},
                                                           {"layout/streamed-nested-zip", nested},
                                                           {"layout/streamed-lying", lying},
                                                           {"layout/size-mismatch", sized}};
  for (const auto& [name, entry] : oddities) {
    cases.push_back({name,
                     BuildZip({Entry("before.txt", "before", kStored), entry,
                               Entry("after.txt", "after", kDeflated)})
                         .bytes,
                     true,
                     {}});
  }
  cases.push_back({"layout/streamed-no-directory",
                   BuildZip({Entry("a.txt", "a", kDeflated), streamedStored}, false).bytes,
                   true,
                   {}});
  cases.push_back({"layout/empty-archive", BuildZip({}).bytes, true, {}});
  cases.push_back(
      {"layout/no-directory", BuildZip({Entry("a.txt", "a", kDeflated)}, false).bytes, true, {}});
}

// --- Running both sides ----------------------------------------------------------

struct Options {
  std::string stub, qpsfx, driver, marker, wineEnv, wineState, work;
  std::string walk, inflate, archives, only;
};

std::string WindowsPath(const std::string& posixPath) {
  std::string path = "Z:" + posixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A folder name for the case: its number and its name without path characters.
std::string CaseFolder(const Options& options, size_t index, const Case& c) {
  std::string label = c.name;
  for (char& ch : label) {
    if (!isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.') ch = '_';
  }
  char number[24];
  snprintf(number, sizeof number, "%03zu-", index);
  return options.work + "/" + number + label;
}

std::string Sfx(const Options& options, const Case& c, const std::string& stub) {
  std::string block;
  if (c.runCommand) {
    block = BuildConfigBlock(kPlainBlockFlags, "", "",
                             WindowsPath(options.work + "/qpmarker.exe") + "|agree");
  }
  return stub + block + c.archive;
}

void RunQpsfx(const Options& options, const Case& c, const std::string& folder) {
  std::string command = "cd " + ShellQuote(folder) + " && timeout 120 " +
                        ShellQuote(options.qpsfx) +
                        " extract test.exe -d host --overwrite --transcript host.txt";
  for (const std::string& reply : c.replies) command += " --password " + ShellQuote(reply);
  command += " </dev/null >qpsfx.out 2>&1";
  RunCommand(command);
}

std::string DriverScript(const Case& c, const std::string& folder) {
  std::string script = "program " + WindowsPath(folder + "/test.exe") + "\n";
  script += "cwd " + WindowsPath(folder + "/wine") + "\n";
  script += "timeout " + std::to_string(kDriverTimeoutMs) + "\n";
  for (const std::string& reply : c.replies) script += "reply " + reply + "\n";
  return script + "extract\n";
}

void RunWine(const Options& options, const std::string& list) {
  std::string command = "eval \"$(" + ShellQuote(options.wineEnv) + " env " +
                        ShellQuote(options.wineState) + ")\" && timeout 900 wine " +
                        ShellQuote(options.driver) + " --batch " + ShellQuote(WindowsPath(list)) +
                        " </dev/null >" + ShellQuote(options.work + "/wine.log") + " 2>&1";
  RunCommand("bash -c " + ShellQuote(command));
}

// --- Comparing -----------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The target folder becomes {target}, and the path behind it takes '/'. Paths in
// messages have '\\' on both sides: the core builds them so.
std::string NormalisePaths(std::string line, std::string target) {
  std::replace(target.begin(), target.end(), '/', '\\');
  size_t at = line.find(target);
  if (at == std::string::npos) return line;
  line.replace(at, target.size(), "{target}");
  std::replace(line.begin() + static_cast<long>(at), line.end(), '\\', '/');
  return line;
}

// The transcript with paths normalised; the entries left selected in name order
// (the two lists sort their items each in its own way).
std::vector<std::string> Transcript(const std::string& path, const std::string& target) {
  std::vector<std::string> lines;
  std::vector<std::string> selected;
  for (const std::string& line : Lines(ReadBytes(path))) {
    std::string normal = NormalisePaths(line, target);
    (normal.compare(0, 9, "selected ") == 0 ? selected : lines).push_back(normal);
  }
  std::sort(selected.begin(), selected.end());
  lines.insert(lines.end(), selected.begin(), selected.end());
  return lines;
}

// Every folder ("name/") and file ("name=" and its bytes, escaped) below root.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> items;
  if (!fs::exists(root)) return items;
  for (auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      items.push_back(relative + "/");
    } else {
      std::string bytes = ReadBytes(entry.path().string());
      std::string shown = bytes.size() > 64 ? bytes.substr(0, 64) + "..." : bytes;
      for (char& ch : shown) {
        if (static_cast<unsigned char>(ch) < 0x20) ch = '.';
      }
      char summary[64];
      snprintf(summary, sizeof summary, " (%zu bytes, crc %08x)", bytes.size(),
               static_cast<unsigned>(ZipCrc(bytes)));
      items.push_back(relative + "=" + shown + summary);
    }
  }
  std::sort(items.begin(), items.end());
  return items;
}

// The first difference of two lists, or "" when they are the same.
std::string FirstDifference(const char* what, const std::vector<std::string>& host,
                            const std::vector<std::string>& wine) {
  for (size_t i = 0; i < std::max(host.size(), wine.size()); ++i) {
    std::string h = i < host.size() ? host[i] : "(nothing)";
    std::string w = i < wine.size() ? wine[i] : "(nothing)";
    if (h != w) {
      return std::string(what) + " line " + std::to_string(i + 1) + ":\n      qpsfx: " + h +
             "\n      stub:  " + w;
    }
  }
  return std::string();
}

bool ParseOptions(int argc, char** argv, Options& options) {
  std::map<std::string, std::string*> names = {
      {"--stub", &options.stub},        {"--qpsfx", &options.qpsfx},
      {"--driver", &options.driver},    {"--marker", &options.marker},
      {"--wine-env", &options.wineEnv}, {"--wine-state", &options.wineState},
      {"--work", &options.work},        {"--walk", &options.walk},
      {"--inflate", &options.inflate},  {"--archives", &options.archives},
      {"--only", &options.only}};
  for (int i = 1; i + 1 < argc; i += 2) {
    auto it = names.find(argv[i]);
    if (it == names.end()) {
      fprintf(stderr, "agree: unknown option %s\n", argv[i]);
      return false;
    }
    *it->second = argv[i + 1];
  }
  if (options.stub.empty() || options.qpsfx.empty() || options.driver.empty() ||
      options.marker.empty() || options.wineEnv.empty() || options.wineState.empty() ||
      options.work.empty()) {
    fprintf(stderr,
            "agree: --stub, --qpsfx, --driver, --marker, --wine-env, --wine-state and "
            "--work are needed\n");
    return false;
  }
  options.work = fs::absolute(options.work).string();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  auto started = std::chrono::steady_clock::now();

  std::vector<Case> cases;
  AddWalkCorpus(options.walk, cases);
  AddInflateCorpus(options.inflate, cases);
  AddArchives(options.archives, cases);
  AddPasswordCases(cases);
  AddNameCases(cases);
  AddLayoutCases(cases);
  if (!options.only.empty()) {
    cases.erase(std::remove_if(
                    cases.begin(), cases.end(),
                    [&](const Case& c) { return c.name.find(options.only) == std::string::npos; }),
                cases.end());
  }

  fs::remove_all(options.work);
  fs::create_directories(options.work);
  fs::copy_file(options.marker, options.work + "/qpmarker.exe");
  std::string stub = ReadBytes(options.stub);
  std::string list;
  std::vector<std::string> folders;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string folder = CaseFolder(options, i, cases[i]);
    folders.push_back(folder);
    fs::create_directories(folder + "/wine");
    WriteBytes(folder + "/test.exe", Sfx(options, cases[i], stub));
    WriteBytes(folder + "/script.txt", DriverScript(cases[i], folder));
    list += WindowsPath(folder + "/script.txt") + "\t" + WindowsPath(folder + "/wine.txt") + "\n";
    RunQpsfx(options, cases[i], folder);
  }
  WriteBytes(options.work + "/batch.txt", list);
  RunWine(options, options.work + "/batch.txt");

  int differing = 0;
  int excepted = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& folder = folders[i];
    std::string difference =
        FirstDifference("transcript", Transcript(folder + "/host.txt", folder + "/host"),
                        Transcript(folder + "/wine.txt", WindowsPath(folder + "/wine")));
    if (difference.empty()) {
      difference = FirstDifference("files", Tree(folder + "/host"), Tree(folder + "/wine"));
    }
    auto exception = Exceptions().find(cases[i].name);
    if (exception != Exceptions().end()) {
      ++excepted;
      printf("excepted %s: %s (%s)\n", cases[i].name.c_str(),
             difference.empty() ? "the same now, drop it from the list" : "differs",
             exception->second.c_str());
      continue;
    }
    auto pending = Pending().find(cases[i].name);
    if (pending != Pending().end()) {
      ++excepted;
      printf("pending %s: %s (%s)\n", cases[i].name.c_str(),
             difference.empty() ? "the same now, drop it from the pending list" : "differs",
             pending->second.c_str());
      continue;
    }
    if (difference.empty()) continue;
    ++differing;
    printf("DIFFERENT %s (%s)\n    %s\n", cases[i].name.c_str(), folder.c_str(),
           difference.c_str());
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  printf("agree: %zu archives, %d differ, %d excepted or pending, %.0f s\n", cases.size(),
         differing, excepted, seconds);
  return differing ? 1 : 0;
}
