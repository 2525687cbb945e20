// The resources of a 32-bit Windows image, read into a tree and written back
// anew: the resource section is rebuilt in a fixed layout (the same tree gives
// the same bytes), at the place it had, and only the sections behind it (the
// base relocations) move, with the headers that point at them fixed.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <tuple>

// A resource type or name: a number, or a text when text is not empty.
struct ResourceId {
  std::u16string text;
  uint16_t number = 0;

  static ResourceId Number(uint16_t number) { return ResourceId{std::u16string(), number}; }
  static ResourceId Text(const std::u16string& text) { return ResourceId{text, 0}; }
  bool IsText() const { return !text.empty(); }
};

// The order of a resource directory: named entries first, by their text, then
// numbered entries by number.
bool operator<(const ResourceId& a, const ResourceId& b);
bool operator==(const ResourceId& a, const ResourceId& b);

struct ResourceKey {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  bool operator<(const ResourceKey& other) const {
    return std::tie(type, name, language) < std::tie(other.type, other.name, other.language);
  }
};

// Every resource of an image by type, name and language, in directory order.
typedef std::map<ResourceKey, std::string> ResourceTree;

// Bounded little-endian reads of a byte string: 0 for bytes beyond its end.
uint32_t Get16(const std::string& bytes, size_t at);
uint32_t Get32(const std::string& bytes, size_t at);

// Resource types the stub carries.
const uint16_t kResourceIcon = 3;
const uint16_t kResourceString = 6;
const uint16_t kResourceGroupIcon = 14;
const uint16_t kResourceDialog = 5;
const uint16_t kResourceVersion = 16;
const uint16_t kResourceManifest = 24;

// Reads the resource tree of the image. False, with error set, when the image
// is no PE32 image or its resources cannot be read.
bool ReadResources(const std::string& image, ResourceTree& tree, std::string& error);

// Writes tree as the image's resources: the resource section is rebuilt where it
// stands, the sections behind it move (only base relocations may, as nothing
// but the header points into them), and the section table, the size of the
// image and of its initialised data and the data directories follow. The
// checksum is cleared (SfxWriter sets it over the whole file). False, with
// error set, when the image cannot be so rewritten.
bool WriteResources(std::string& image, const ResourceTree& tree, std::string& error);

// The offset of the checksum in the image's optional header; 0 when the image
// has no PE header.
size_t ChecksumOffset(const std::string& image);

// The PE checksum of a file, summed as the bytes pass: 16-bit words with the
// carry folded back, the checksum field itself read as zero, plus the length.
class PeChecksum {
 public:
  explicit PeChecksum(uint64_t checksumAt) : checksumAt_(checksumAt) {}
  void Add(const void* data, size_t size);
  uint32_t Value() const;

 private:
  uint64_t checksumAt_;
  uint64_t length_ = 0;
  uint64_t sum_ = 0;
};
