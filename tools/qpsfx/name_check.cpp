#include "tools/qpsfx/name_check.h"

#include <map>
#include <string>

#include "tools/qpsfx/entry_names.h"
#include "tools/qpsfx/refusal.h"
#include "tools/qpsfx/text_encoding.h"
#include "tools/qpsfx/voice.h"

namespace {

// Names beyond ASCII are stored as UTF-8 (bit 11); the stub writes them as they
// are where Windows takes UTF-8 (10 version 1903 and later), and elsewhere in
// the ANSI code page, refusing those that the code page cannot hold. One warning names them, with
// the characters code page 1252 lacks.
void WarnAboutUtf8Names(const std::vector<Source>& sources) {
  size_t count = 0;
  std::vector<std::string> outside1252;
  for (const Source& source : sources) {
    if (IsAscii(source.name)) continue;
    if (!IsValidUtf8(source.name)) {
      Refuse("cannot pack " + source.path +
             ": its name is not UTF-8 text, and Windows could not tell its characters");
    }
    ++count;
    std::vector<std::string> missing = CharactersOutsideCp1252(source.name);
    if (!missing.empty()) outside1252.push_back(source.name + " (" + JoinList(missing) + ")");
  }
  if (count == 0) return;
  std::string warning = std::to_string(count) + " entry " +
                        (count == 1 ? "name holds" : "names hold") +
                        " characters beyond ASCII, stored as UTF-8; Windows 10 version 1903 and "
                        "later extracts them, older Windows only where its ANSI code page holds "
                        "their characters";
  if (outside1252.empty()) {
    warning += " (code page 1252 holds them all)";
  } else {
    warning += "; code page 1252 lacks those of " + JoinList(outside1252);
  }
  PrintWarning(warning);
}

}  // namespace

// Refuses names the stub cannot write and names that come twice. Names that only
// Windows takes for the same file (letter case) are allowed with a warning:
// packing them is not wrong, but extracting there keeps one of the files.
void CheckNames(const std::vector<Source>& sources) {
  std::map<std::string, const Source*> names;  // folder entries without their '/'
  std::map<std::string, const Source*> foldedNames;
  std::map<std::string, const Source*> folders;  // every folder above an entry
  std::map<std::string, const Source*> foldedFolders;
  auto sameOnWindows = [](const Source& one, const Source& other) {
    PrintWarning(one.name + " and " + other.name +
                 " are the same on Windows, where only one of them can be extracted");
  };
  for (const Source& source : sources) {
    std::string name =
        source.isFolder ? source.name.substr(0, source.name.size() - 1) : source.name;
    std::string reason = UnwritableNameReason(name);
    if (!reason.empty()) Refuse("cannot pack " + source.path + ": " + reason + ": " + name);
    auto added = names.emplace(name, &source);
    if (!added.second) {
      Refuse("cannot pack " + source.path + ": its entry name " + name + " is also that of " +
             added.first->second->path);
    }
    auto folded = foldedNames.emplace(FoldCase(name), &source);
    if (!folded.second) sameOnWindows(source, *folded.first->second);
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      folders.emplace(name.substr(0, slash), &source);
      foldedFolders.emplace(FoldCase(name.substr(0, slash)), &source);
    }
  }
  WarnAboutUtf8Names(sources);
  for (const auto& entry : names) {
    if (entry.second->isFolder) continue;
    auto folder = folders.find(entry.first);
    if (folder != folders.end()) {
      Refuse("cannot pack " + entry.second->path + ": its entry name " + entry.first +
             " is also the folder of " + folder->second->name);
    }
    auto folded = foldedFolders.find(FoldCase(entry.first));
    if (folded != foldedFolders.end()) sameOnWindows(*entry.second, *folded->second);
  }
}
