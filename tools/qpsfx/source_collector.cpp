/*
 * Expands each command-line path into Sources. Add turns the argument into an entry name, Visit
 * stats the path and records regular files, and VisitFolder reads a folder's children, sorts them
 * and visits each under its name joined to the folder's. ancestors_ holds the identities of the
 * folders on the current walk so that a folder met again below itself is refused, and output_ lets
 * the file being written be left out. Every problem ends the command through Refuse.
 */
#include "tools/qpsfx/source_collector.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>

#include <algorithm>

#include "tools/qpsfx/refusal.h"

namespace {

// The entry name a command-line path stands for: its components without "."
// and empty ones. Absolute paths and ".." are refused: the name would not stay
// inside the extraction folder, and -C gives the same files relative names.
std::string BaseName(const std::string& arg) {
  if (arg.empty()) Refuse("an empty path names no file");
  if (arg[0] == '/') {
    Refuse("cannot pack " + arg +
           ": the entry name would be absolute; use -C DIR and a path relative to it");
  }
  std::string name;
  size_t start = 0;
  // The loop runs up to start == size so the component after the last slash is read; e.g.
  // "./a//b/" gives "a/b", and "." gives an empty name.
  while (start <= arg.size()) {
    size_t end = arg.find('/', start);
    if (end == std::string::npos) end = arg.size();
    std::string part = arg.substr(start, end - start);
    if (part == "..") {
      Refuse("cannot pack " + arg +
             ": the entry name would hold a \"..\" component; use -C DIR and a path "
             "relative to it");
    }
    if (!part.empty() && part != ".") name += (name.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return name;
}

}  // namespace

uint64_t TotalSize(const std::vector<Source>& sources) {
  uint64_t total = 0;
  for (const Source& source : sources) total += source.size;
  return total;
}

SourceCollector::SourceCollector(const std::string& output) {
  hasOutput_ = IdentifyFile(output, output_);
}

void SourceCollector::Add(const std::string& arg) {
  std::string name = BaseName(arg);
  Visit(arg, name);
}

void SourceCollector::Visit(const std::string& path, const std::string& name) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) Refuse("cannot read " + path + ": " + strerror(errno));
  if (S_ISDIR(st.st_mode)) {
    VisitFolder(path, name, st);
  } else if (S_ISREG(st.st_mode)) {
    FileIdentity identity;
    // The output may already exist among the inputs; it is matched by FileIdentity, so any
    // spelling of its path is left out.
    if (hasOutput_ && IdentifyFile(path, identity) && identity == output_) return;
    // kMaxFileSize - 1 is the largest size accepted, so a file of exactly 0x7FFFFFFF bytes is
    // refused.
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize - 1) {
      Refuse("cannot pack " + path + ": it is " + std::to_string(st.st_size) +
             " bytes; the stub reads files below 2 GiB only");
    }
    if (name.empty()) Refuse("cannot pack " + path + ": its entry name would be empty");
    sources_.push_back(Source{path, name, false, static_cast<uint64_t>(st.st_size),
                              static_cast<int64_t>(st.st_mtime)});
  } else {
    Refuse("cannot pack " + path + ": it is neither a file nor a folder");
  }
}

void SourceCollector::VisitFolder(const std::string& path, const std::string& name,
                                  const struct stat& st) {
  FileIdentity id;
  // insert fails when this folder is already on the current walk, which only a link back into an
  // ancestor can cause; a folder that cannot be identified is not tracked.
  if (IdentifyFile(path, id) && !ancestors_.insert(id).second) {
    Refuse("cannot pack " + path + ": a symbolic link leads back into a folder above it");
  }
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) Refuse("cannot read " + path + ": " + strerror(errno));
  std::vector<std::string> children;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      children.push_back(entry->d_name);
    }
  }
  closedir(dir);
  // Sorted by byte value so the packed order does not depend on the order readdir returns.
  std::sort(children.begin(), children.end());
  size_t before = sources_.size();
  // The root keeps its single slash; every other folder gets one appended.
  std::string prefix = path == "/" ? path : path + "/";
  for (const std::string& child : children) {
    // A folder with an empty name, such as ".", gives its children bare names.
    Visit(prefix + child, name.empty() ? child : name + "/" + child);
  }
  // A folder with nothing packed below it needs an entry of its own to exist after
  // extraction; the others are made from the paths of their files.
  if (sources_.size() == before && !name.empty()) {
    sources_.push_back(Source{path, name + "/", true, 0, static_cast<int64_t>(st.st_mtime)});
  }
  // Removed on the way back up, so a folder reached twice through separate branches is packed each
  // time; only a cycle is refused.
  ancestors_.erase(id);
}
