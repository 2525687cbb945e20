// qpsfx list: the entry names as the stub's list holds them (sorted, duplicates
// kept); with -l each with its header's fields, with --json for programs.
#include <stdio.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "archive/zip_format.h"
#include "tools/qpsfx/commands.h"
#include "tools/qpsfx/console_ui.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"
#include "tools/qpsfx/walk_session.h"

namespace {

// Filled in by the CLI flags; --json excludes -l, so at most one of longFormat and json is set
// from the command line.
struct ListOptions {
  std::string file;
  bool longFormat = false;
  bool json = false;
};

// The header of each list item, in list order: the list holds the names the walk
// met, so each item takes the first header of its name not taken yet.
std::vector<const HeaderRecord*> HeadersInListOrder(const std::vector<std::string>& names,
                                                    const std::vector<HeaderRecord>& records) {
  // Queues header pointers per listed name in record order, so the nth time a name appears in the
  // sorted list it takes the nth header of that name; duplicate names are therefore matched one to
  // one.
  std::map<std::string, std::deque<const HeaderRecord*>> byName;
  for (const HeaderRecord& record : records) byName[NameAsListed(record)].push_back(&record);
  std::vector<const HeaderRecord*> ordered;
  for (const std::string& name : names) {
    std::deque<const HeaderRecord*>& same = byName[name];
    // A list name with no header left gets nullptr, which PrintLong shows as "?" columns and
    // PrintJson as a bare name; byName[name] simply creates an empty queue for an unknown name.
    ordered.push_back(same.empty() ? nullptr : same.front());
    if (!same.empty()) same.pop_front();
  }
  return ordered;
}

// Any method other than stored and deflate is printed as its decimal number, e.g. 12 gives "12".
std::string MethodName(uint16_t method) {
  if (method == kStored) return "stored";
  if (method == kDeflated) return "deflate";
  return std::to_string(method);
}

// The entry's MS-DOS time as "YYYY-MM-DD HH:MM".
std::string Modified(const HeaderRecord& header) {
  // The DOS date keeps the year offset in bits 9 to 15, the month in bits 5 to 8 and the day in
  // bits 0 to 4; the time keeps the hour in bits 11 to 15 and the minute in bits 5 to 10, and its
  // seconds are dropped. For example, modTime 0x6420 gives 0x6420 >> 11 = 12 and (0x6420 >> 5) &
  // 0x3F = 33, so "12:33". Fields are not validated, so a zero date prints as 1980-00-00.
  const int kDosEpochYear = 1980;
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", kDosEpochYear + (header.modDate >> 9),
           (header.modDate >> 5) & 0x0F, header.modDate & 0x1F, header.modTime >> 11,
           (header.modTime >> 5) & 0x3F);
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// headers must hold one entry per name, in the same order, as HeadersInListOrder returns them.
void PrintLong(const std::vector<std::string>& names,
               const std::vector<const HeaderRecord*>& headers) {
  printf("%10s %10s %-7s %-9s %-8s %-16s  %s\n", "size", "compressed", "method", "encrypted",
         "crc32", "modified", "name");
  uint64_t total = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const HeaderRecord* h = headers[i];
    if (h == nullptr) {
      printf("%10s %10s %-7s %-9s %-8s %-16s  %s\n", "?", "?", "?", "?", "?", "?",
             Visible(names[i]).c_str());
      continue;
    }
    // Only entries whose header was found add to the total; it is 64-bit, so many 32-bit sizes
    // cannot overflow it.
    total += h->size;
    printf("%10u %10u %-7s %-9s %08X %-16s  %s\n", h->size, h->compressedSize,
           MethodName(h->method).c_str(), (h->flags & kEncryptedFlag) ? "yes" : "no", h->crc32,
           Modified(*h).c_str(), Visible(names[i]).c_str());
  }
  // The footer counts every name, including those shown with "?" because no header was found for
  // them.
  printf("%10llu %10s %-7s %-9s %-8s %-16s  %zu entries\n", static_cast<unsigned long long>(total),
         "", "", "", "", "", names.size());
}

void PrintJson(const std::vector<std::string>& names,
               const std::vector<const HeaderRecord*>& headers) {
  printf("[");
  for (size_t i = 0; i < names.size(); ++i) {
    const HeaderRecord* h = headers[i];
    // Every object after the first is preceded by a comma, and each one starts on its own line.
    printf("%s\n  {\"name\": %s", i ? "," : "", JsonString(names[i]).c_str());
    if (h != nullptr) {
      printf(
          ", \"size\": %u, \"compressedSize\": %u, \"method\": %s, \"encrypted\": %s, "
          "\"crc32\": \"%08X\", \"modified\": \"%s\"",
          h->size, h->compressedSize, JsonString(MethodName(h->method)).c_str(),
          (h->flags & kEncryptedFlag) ? "true" : "false", h->crc32, Modified(*h).c_str());
    }
    printf("}");
  }
  // An empty list prints "[]"; otherwise the closing bracket goes on a line of its own.
  printf("%s]\n", names.empty() ? "" : "\n");
}

// Returns kExitBadInput when the file cannot be opened; otherwise kExitOk only if the walk
// reported no error and no warning.
int RunList(const ListOptions& options) {
  if (!OpenSfxFile(options.file)) return kExitBadInput;
  DialogLists dialog;
  ListEntries(dialog);
  // The list holds names in UTF-8, as a Windows process that takes UTF-8 does;
  // a name the walk could not convert is shown with its bytes escaped.
  std::vector<std::string> shown;
  for (const std::string& name : dialog.entries.names) shown.push_back(ShownText(name));
  // Header records are read only for the long or JSON output; verbose mode alone also selects the
  // long table.
  if (options.json || options.longFormat || consoleUi.verbose) {
    std::vector<HeaderRecord> records = ReadHeaderRecords();
    // Headers are matched against the raw list names rather than the shown ones, because
    // NameAsListed gives a header's name in the list's own form.
    std::vector<const HeaderRecord*> headers = HeadersInListOrder(dialog.entries.names, records);
    if (options.json) {
      PrintJson(shown, headers);
    } else {
      PrintLong(shown, headers);
    }
  } else {
    for (const std::string& name : shown) printf("%s\n", Visible(name).c_str());
  }
  CloseSfxFile();
  // A damaged or empty archive has been reported by the walk.
  return consoleUi.errors + consoleUi.warnings == 0 ? kExitOk : kExitFailed;
}

}  // namespace

// The options live in a shared_ptr captured by the callback, because CLI11 writes into their
// fields when it parses, long after AddList returns.
void AddList(CLI::App& app) {
  auto options = std::make_shared<ListOptions>();
  CLI::App* list = app.add_subcommand(
      "list",
      "List the entries of an SFX file as the stub lists them. Sorted without regard to letter "
      "case, duplicates kept, names as the stub takes them, shown in UTF-8; -l adds each entry's "
      "size, compressed size, "
      "method, encryption, CRC-32 and time (as stored: local time), --json gives the same for "
      "programs. Exit 1 when the "
      "archive is empty or damaged.");
  list->add_option("FILE", options->file, "the SFX file")->required();
  CLI::Option* longFormat = list->add_flag("-l,--long", options->longFormat,
                                           "sizes, method, encryption, CRC-32, date and time");
  list->add_flag("--json", options->json, "a JSON array of the entries, fields as with -l")
      ->excludes(longFormat);
  AddCodePageOption(list);
  AddVerbosityOptions(list);
  list->footer(
      "Examples:\n"
      "  qpsfx list setup.exe\n"
      "  qpsfx list -l setup.exe\n"
      "  qpsfx list --json setup.exe");
  // The callback runs only when this subcommand is chosen; its exit code reaches main through
  // SetExitCode.
  list->callback([options] { SetExitCode(RunList(*options)); });
}
