// qpsfx create: the files and folders that the command-line PATHs stand for,
// each with its entry name, in the order they are packed.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/host_system.h"

// The largest file the stub extracts is one byte below this.
const uint64_t kMaxFileSize = 0x7FFFFFFF;

struct Source {
  std::string path;  // as opened, relative to the working folder
  std::string name;  // the entry name; folders end in '/'
  bool isFolder = false;
  uint64_t size = 0;
  int64_t mtime = 0;
};

// The bytes of all the files.
uint64_t TotalSize(const std::vector<Source>& sources);

// Walks the PATHs: folders with everything below them in sorted order, the
// output file itself left out. Refuses (see refusal.h) what cannot be packed.
class SourceCollector {
 public:
  explicit SourceCollector(const std::string& output);
  void Add(const std::string& arg);
  std::vector<Source>& sources() { return sources_; }

 private:
  void Visit(const std::string& path, const std::string& name);
  void VisitFolder(const std::string& path, const std::string& name, const struct stat& st);

  std::vector<Source> sources_;
  std::set<FileIdentity> ancestors_;
  bool hasOutput_ = false;
  FileIdentity output_;
};
