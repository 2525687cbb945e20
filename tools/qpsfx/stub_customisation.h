// A distributor's own stub: their icon, version information and title written
// into the stub's resources (pe_resources.h), and the execution level of its
// manifest. The stock stub, asked for none of these, stays byte for byte.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct StubCustomisation {
  std::string iconFile;                  // --icon FILE.ico
  std::vector<std::string> versionInfo;  // --version-info KEY=VALUE, in order
  std::string title;                     // --title TEXT (UTF-8)
  bool hasTitle = false;
  bool admin = false;  // --admin
  // Whether the resources are rewritten (anything besides --admin).
  bool ChangesResources() const { return !iconFile.empty() || !versionInfo.empty() || hasTitle; }
};

// The stub's image as SfxWriter writes it. A stub with rewritten resources
// also gets a checksum over the whole file it heads.
struct StubImage {
  std::string bytes;
  bool needsChecksum = false;
};

// The longest title, in UTF-16 units, that the stub's caption buffer takes in
// any ANSI code page.
const size_t kMaxTitleLength = 127;

// The version keys --version-info accepts, in the order new ones are written.
extern const char* const kVersionKeys[];
extern const size_t kVersionKeyCount;

// The embedded stub with the customisation applied. False, with error set, when
// an option is refused (an unknown key, a bad version, an icon file that is no
// icon, a title too long) or the stub cannot be rewritten.
bool BuildStubImage(const StubCustomisation& customisation, StubImage& stub, std::string& error);

// What a stub carries, read back from its image for qpsfx info.
struct StubResources {
  std::vector<std::string> iconSizes;  // "32x32 4-bit", "256x256 PNG", ...
  std::vector<std::pair<std::string, std::string>> versionStrings;  // key, UTF-8 value
  std::string fileVersion, productVersion;                          // the numbers, "2.0.0.0"
  std::string title;  // UTF-8; empty for the stock caption
};
bool ReadStubResources(const std::string& image, StubResources& resources, std::string& error);
