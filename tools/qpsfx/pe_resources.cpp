/*
 * Reads and rewrites the resources of a PE32 stub image and sums its PE checksum. ReadLayout
 * locates the optional header, the data directories and the section table, and each public call
 * begins with it. ReadResources walks the type, name and language tree of the resource section
 * into a ResourceTree. WriteResources builds a new section from a tree, puts it where the old one
 * stood, moves a .reloc section that follows it, and fixes the header fields that depend on
 * section sizes. PeChecksum sums the file as it streams by, counting the four checksum bytes as
 * zero.
 */
#include "tools/qpsfx/pe_resources.h"

#include <algorithm>
#include <vector>

#include "startup/image_end.h"
#include "tools/qpsfx/zip_format.h"

namespace {

// PE32 headers beyond what locates the section table (startup/image_end.h):
// offsets within the optional header and a section header.
const uint16_t kPe32Magic = 0x10B;
// Offsets counted from the start of the optional header.
const size_t kInitializedDataSizeAt = 8;  // within the optional header
const size_t kSectionAlignmentAt = 32;
const size_t kFileAlignmentAt = 36;
const size_t kImageSizeAt = 56;
const size_t kChecksumAt = 64;
const size_t kDirectoryCountAt = 92;
const size_t kDirectoriesAt = 96;
const size_t kDirectorySize = 8;
// The resource table is entry 2 of the data directories; each entry holds an RVA and a size.
const uint32_t kResourceDirectory = 2;
const size_t kSectionNameSize = 8;
const size_t kVirtualSizeAt = 8;  // within a section header
const size_t kVirtualAddressAt = 12;
const size_t kCharacteristicsAt = 36;
// The raw sizes of sections with this flag add up to the optional header's size of initialized
// data.
const uint32_t kInitializedData = 0x40;  // section characteristics
const char kRelocationSection[] = ".reloc";

// Resource directories: a 16-byte header whose last two words count the named
// and the numbered entries, 8-byte entries, 16-byte data entries.
const size_t kDirectoryHeaderSize = 16;
const size_t kNamedCountAt = 12;
const size_t kNumberedCountAt = 14;
const size_t kEntrySize = 8;
const size_t kDataEntrySize = 16;
// In an entry's id word it marks a name offset; in its target word, a subdirectory rather than a
// data entry.
const uint32_t kHighBit = 0x80000000u;
const size_t kDataAlignment = 8;
const int kTreeLevels = 3;  // type, name, language

// Example: AlignUp(0x1234, 0x200) gives (0x1234 + 0x1FF) / 0x200 * 0x200 = 0x1400.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

struct Section {
  size_t header;  // offset of its header in the image
  uint32_t virtualAddress, virtualSize, rawPointer, rawSize;
  std::string name;
};

// Where the headers of a PE32 image stand.
struct PeLayout {
  size_t optional = 0;
  uint32_t directoryCount = 0;
  uint32_t sectionAlignment = 0, fileAlignment = 0;
  std::vector<Section> sections;
};

// A section's name: up to eight bytes, zero-padded.
std::string SectionName(const std::string& image, size_t header) {
  std::string name = image.substr(header, kSectionNameSize);
  // A name of all eight bytes has no zero byte, and find then returns npos, which keeps the whole
  // name.
  return name.substr(0, name.find('\0'));
}

bool ReadLayout(const std::string& image, PeLayout& layout, std::string& error) {
  error = "the stub is no PE32 image";
  if (image.size() < static_cast<size_t>(kPeHeaderPointer) + 4 || image[0] != 'M' ||
      image[1] != 'Z')
    return false;
  // Get16 and Get32 return zero past the end, so a header pointer beyond the image fails the
  // signature test.
  size_t pe = Get32(image, kPeHeaderPointer);
  if (Get32(image, pe) != kPeSignature) return false;
  layout.optional = pe + kOptionalHeaderStart;
  size_t optionalSize = Get16(image, pe + kOptionalSizeField);
  if (Get16(image, layout.optional) != kPe32Magic || optionalSize < kDirectoriesAt) return false;
  layout.sectionAlignment = Get32(image, layout.optional + kSectionAlignmentAt);
  layout.fileAlignment = Get32(image, layout.optional + kFileAlignmentAt);
  layout.directoryCount = Get32(image, layout.optional + kDirectoryCountAt);
  // A zero alignment would make AlignUp divide by zero, and every declared directory must fit
  // inside the optional header.
  if (layout.sectionAlignment == 0 || layout.fileAlignment == 0 ||
      kDirectoriesAt + layout.directoryCount * kDirectorySize > optionalSize) {
    return false;
  }
  size_t table = layout.optional + optionalSize;
  size_t count = Get16(image, pe + kSectionCountField);
  if (table + count * kSectionHeaderSize > image.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    size_t at = table + i * kSectionHeaderSize;
    Section section{at,
                    Get32(image, at + kVirtualAddressAt),
                    Get32(image, at + kVirtualSizeAt),
                    Get32(image, at + kRawPointerField),
                    Get32(image, at + kRawSizeField),
                    SectionName(image, at)};
    // Tested in this form so that pointer plus size cannot wrap around.
    if (section.rawPointer > image.size() || image.size() - section.rawPointer < section.rawSize) {
      error = "section " + section.name + " of the stub lies beyond its image";
      return false;
    }
    layout.sections.push_back(section);
  }
  return true;
}

size_t DirectoryAt(const PeLayout& layout, uint32_t index) {
  return layout.optional + kDirectoriesAt + index * kDirectorySize;
}

// The section whose data begins at rva; -1 for none.
int SectionAt(const PeLayout& layout, uint32_t rva) {
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    if (layout.sections[i].virtualAddress == rva) return static_cast<int>(i);
  }
  return -1;
}

// Reads the resource directory at offset (relative to the section) into tree,
// one level at a time: type, name, language.
class TreeReader {
 public:
  TreeReader(const std::string& section, uint32_t rva, ResourceTree& tree)
      : section_(section), rva_(rva), tree_(tree) {}

  // At level 3 there is no directory left to read, so a language entry that points to a
  // subdirectory fails. directories_ counts every directory visited during the whole walk.
  bool Read(size_t offset, int level, ResourceKey key) {
    if (level == kTreeLevels || ++directories_ > kMaxDirectories) return false;
    if (offset + kDirectoryHeaderSize > section_.size()) return false;
    size_t count =
        Get16(section_, offset + kNamedCountAt) + Get16(section_, offset + kNumberedCountAt);
    // Named entries come first in a directory and numbered ones follow; both kinds are read by the
    // same loop.
    for (size_t i = 0; i < count; ++i) {
      size_t entry = offset + kDirectoryHeaderSize + i * kEntrySize;
      if (entry + kEntrySize > section_.size()) return false;
      uint32_t id = Get32(section_, entry);
      uint32_t target = Get32(section_, entry + 4);
      ResourceId name = ResourceId::Number(id & 0xFFFF);
      if (id & kHighBit) {
        // The name offset is relative to the section, and an empty name is refused.
        if (!ReadName(id & ~kHighBit, name.text) || name.text.empty()) return false;
      }
      if (level == 0) key.type = name;
      if (level == 1) key.name = name;
      if (level == 2) key.language = static_cast<uint16_t>(id);
      // A target without the high bit is a data entry, which is only allowed at the language
      // level.
      bool read = (target & kHighBit) ? Read(target & ~kHighBit, level + 1, key)
                                      : level == kTreeLevels - 1 && ReadData(target, key);
      if (!read) return false;
    }
    return true;
  }

 private:
  // A directory of the stub has a handful of entries; a loop in a broken tree
  // stops here.
  static const int kMaxDirectories = 4096;

  bool ReadName(size_t offset, std::u16string& text) {
    size_t length = Get16(section_, offset);
    // The name is a 16-bit count followed by that many UTF-16 units.
    if (offset + 2 + 2 * length > section_.size()) return false;
    for (size_t i = 0; i < length; ++i) {
      text += static_cast<char16_t>(Get16(section_, offset + 2 + 2 * i));
    }
    return true;
  }

  bool ReadData(size_t offset, const ResourceKey& key) {
    if (offset + kDataEntrySize > section_.size()) return false;
    uint32_t rva = Get32(section_, offset);
    uint32_t size = Get32(section_, offset + 4);
    // The data's RVA must fall within this section. Example: section at RVA 0x5000, data at 0x5100
    // with size 0x40 gives bytes 0x100 to 0x13F of the section.
    if (rva < rva_ || rva - rva_ > section_.size() || section_.size() - (rva - rva_) < size) {
      return false;
    }
    // The same key read twice keeps the later data.
    tree_[key] = section_.substr(rva - rva_, size);
    return true;
  }

  const std::string& section_;
  uint32_t rva_;
  ResourceTree& tree_;
  int directories_ = 0;
};

// One directory of the tree being written: its entries' ids and, per entry,
// either a subdirectory or the key of a leaf.
struct Directory {
  std::vector<ResourceId> ids;
  std::vector<int> subdirectories;  // index into the list of directories, -1 for a leaf
  std::vector<const std::pair<const ResourceKey, std::string>*> leaves;
};

// The tree as directories in breadth-first order: the root, the type
// directories, then the name directories.
std::vector<Directory> Directories(const ResourceTree& tree) {
  std::vector<Directory> directories(1);
  std::map<ResourceId, std::map<ResourceId, std::vector<const ResourceTree::value_type*>>> grouped;
  // The grouping is ordered by operator<, so text ids come before numbered ones in each directory,
  // as PE requires.
  for (const auto& item : tree) grouped[item.first.type][item.first.name].push_back(&item);
  for (const auto& type : grouped) {
    directories[0].ids.push_back(type.first);
    // One empty directory is added per type, so types take indexes 1 to T, and the second loop
    // fills them in the same order through typeIndex. Example: two types with one name each give
    // root 0, types 1 and 2, language directories 3 and 4.
    directories[0].subdirectories.push_back(static_cast<int>(directories.size()));
    directories[0].leaves.push_back(nullptr);
    directories.emplace_back();
  }
  size_t typeIndex = 1;
  for (const auto& type : grouped) {
    for (const auto& name : type.second) {
      directories[typeIndex].ids.push_back(name.first);
      // The language directory gets the index it will have once it is pushed below.
      directories[typeIndex].subdirectories.push_back(static_cast<int>(directories.size()));
      directories[typeIndex].leaves.push_back(nullptr);
      Directory languages;
      for (const ResourceTree::value_type* leaf : name.second) {
        languages.ids.push_back(ResourceId::Number(leaf->first.language));
        languages.subdirectories.push_back(-1);
        languages.leaves.push_back(leaf);
      }
      directories.push_back(languages);
    }
    ++typeIndex;
  }
  return directories;
}

// The resource section's bytes for the tree, placed at rva: every directory,
// then the names, the data entries and the data, each 8-byte aligned.
std::string BuildSection(const ResourceTree& tree, uint32_t rva) {
  std::vector<Directory> directories = Directories(tree);
  std::vector<uint32_t> directoryAt;
  // Offsets are relative to the section's start; all directories come first, one after another.
  uint32_t size = 0;
  for (const Directory& directory : directories) {
    directoryAt.push_back(size);
    size += kDirectoryHeaderSize + directory.ids.size() * kEntrySize;
  }
  std::map<std::u16string, uint32_t> nameAt;
  for (const Directory& directory : directories) {
    for (const ResourceId& id : directory.ids) {
      // Each distinct text is stored once, and every entry with that id points to the same string.
      if (!id.IsText() || nameAt.count(id.text)) continue;
      nameAt[id.text] = size;
      size += 2 + 2 * id.text.size();
    }
  }
  size = AlignUp(size, kDataAlignment);
  uint32_t entriesAt = size;
  size += tree.size() * kDataEntrySize;
  std::map<const ResourceTree::value_type*, uint32_t> dataAt;
  std::map<const ResourceTree::value_type*, uint32_t> entryAt;
  uint32_t entry = entriesAt;
  // Data entries sit one after another from entriesAt, and each block of data after them starts on
  // an 8-byte boundary. Example: entriesAt 0x100 with two items puts the entries at 0x100 and
  // 0x110 and the first data at 0x120; five bytes of data move the second to 0x128.
  for (const auto& item : tree) {
    entryAt[&item] = entry;
    entry += kDataEntrySize;
    size = AlignUp(size, kDataAlignment);
    dataAt[&item] = size;
    size += item.second.size();
  }

  std::string bytes;
  for (const Directory& directory : directories) {
    uint32_t named = 0;
    for (const ResourceId& id : directory.ids) named += id.IsText() ? 1 : 0;
    // Twelve bytes for characteristics, time stamp and version.
    bytes.append(kNamedCountAt, '\0');  // characteristics, time stamp and version: zero
    PutLe16(bytes, named);
    PutLe16(bytes, directory.ids.size() - named);
    for (size_t i = 0; i < directory.ids.size(); ++i) {
      const ResourceId& id = directory.ids[i];
      PutLe32(bytes, id.IsText() ? (nameAt[id.text] | kHighBit) : id.number);
      PutLe32(bytes, directory.subdirectories[i] >= 0
                         ? (directoryAt[directory.subdirectories[i]] | kHighBit)
                         : entryAt[directory.leaves[i]]);
    }
  }
  for (const auto& name : nameAt) {
    PutLe16(bytes, name.first.size());
    for (char16_t c : name.first) PutLe16(bytes, c);
  }
  // Fills the gap between the names and the aligned start of the data entries with zeros.
  bytes.resize(entriesAt, '\0');
  for (const auto& item : tree) {
    // Each data entry holds the data's RVA, which is rva plus its offset in the section, then its
    // size.
    PutLe32(bytes, rva + dataAt[&item]);
    PutLe32(bytes, item.second.size());
    PutLe32(bytes, 0);  // code page
    PutLe32(bytes, 0);
  }
  for (const auto& item : tree) {
    // Pads with zeros up to the aligned offset set aside in dataAt.
    bytes.resize(dataAt[&item], '\0');
    bytes += item.second;
  }
  return bytes;
}

}  // namespace

uint32_t Get16(const std::string& bytes, size_t at) {
  // A read past the end gives zero instead of failing; the test is written so that at + 2 cannot
  // wrap.
  if (at > bytes.size() || bytes.size() - at < 2) return 0;
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

uint32_t Get32(const std::string& bytes, size_t at) {
  return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

bool operator<(const ResourceId& a, const ResourceId& b) {
  // Text ids sort before numbers; BuildSection relies on this to put named entries first.
  if (a.IsText() != b.IsText()) return a.IsText();
  return a.IsText() ? a.text < b.text : a.number < b.number;
}

bool operator==(const ResourceId& a, const ResourceId& b) {
  return a.text == b.text && a.number == b.number;
}

bool ReadResources(const std::string& image, ResourceTree& tree, std::string& error) {
  PeLayout layout;
  if (!ReadLayout(image, layout, error)) return false;
  // An image whose directory count does not reach entry 2 has no resource table.
  uint32_t rva = layout.directoryCount > kResourceDirectory
                     ? Get32(image, DirectoryAt(layout, kResourceDirectory))
                     : 0;
  int index = rva == 0 ? -1 : SectionAt(layout, rva);
  if (index < 0) {
    error = "the stub has no resource section of its own";
    return false;
  }
  const Section& section = layout.sections[index];
  std::string bytes = image.substr(section.rawPointer, section.rawSize);
  // When reading fails, tree may already hold the entries read before the failure.
  tree.clear();
  if (!TreeReader(bytes, rva, tree).Read(0, 0, ResourceKey())) {
    error = "the stub's resource directory is damaged";
    return false;
  }
  return true;
}

bool WriteResources(std::string& image, const ResourceTree& tree, std::string& error) {
  PeLayout layout;
  if (!ReadLayout(image, layout, error)) return false;
  size_t directory = DirectoryAt(layout, kResourceDirectory);
  uint32_t rva = layout.directoryCount > kResourceDirectory ? Get32(image, directory) : 0;
  int index = rva == 0 ? -1 : SectionAt(layout, rva);
  if (index < 0) {
    error = "the stub has no resource section of its own";
    return false;
  }
  const Section resources = layout.sections[index];
  std::string built = BuildSection(tree, rva);
  // rawShift is negative when the new section takes fewer file-aligned bytes than the old.
  uint32_t rawSize = AlignUp(built.size(), layout.fileAlignment);
  int64_t rawShift = static_cast<int64_t>(rawSize) - resources.rawSize;
  // Example: with section alignment 0x1000, an old virtual size of 0x1800 (0x2000 aligned) and a
  // new one of 0x2100 (0x3000 aligned) give a shift of +0x1000.
  int64_t virtualShift = static_cast<int64_t>(AlignUp(built.size(), layout.sectionAlignment)) -
                         AlignUp(resources.virtualSize, layout.sectionAlignment);

  // The image anew: everything before the resources, the resources, then the
  // sections behind them, which only the headers point into.
  std::string rebuilt = image.substr(0, resources.rawPointer) + built;
  // The new section is padded with zeros to its file-aligned size.
  rebuilt.resize(resources.rawPointer + rawSize, '\0');
  uint32_t imageSize = 0;
  uint32_t initializedData = 0;
  for (const Section& section : layout.sections) {
    Section moved = section;
    // Only a section placed above the resources in memory is moved; it must be .reloc and must
    // also follow them in the file, or the write fails.
    if (section.virtualAddress > resources.virtualAddress) {
      if (section.name != kRelocationSection || section.rawPointer < resources.rawPointer) {
        error = "section " + section.name + " follows the stub's resources";
        return false;
      }
      moved.virtualAddress = static_cast<uint32_t>(section.virtualAddress + virtualShift);
      moved.rawPointer = static_cast<uint32_t>(section.rawPointer + rawShift);
      // Every data directory whose RVA falls within the moved section's aligned span, such as the
      // relocation table, is shifted by the same amount.
      for (uint32_t i = 0; i < layout.directoryCount; ++i) {
        size_t at = DirectoryAt(layout, i);
        uint32_t target = Get32(image, at);
        uint32_t span = AlignUp(section.virtualSize, layout.sectionAlignment);
        if (target >= section.virtualAddress && target - section.virtualAddress < span) {
          SetLe32(rebuilt, at, static_cast<uint32_t>(target + virtualShift));
        }
      }
      rebuilt.resize(moved.rawPointer, '\0');
      rebuilt += image.substr(section.rawPointer, section.rawSize);
      // The section headers lie before the resources, so their copies in rebuilt are patched in
      // place.
      SetLe32(rebuilt, section.header + kVirtualAddressAt, moved.virtualAddress);
      SetLe32(rebuilt, section.header + kRawPointerField, moved.rawPointer);
    } else if (section.header == resources.header) {
      moved.virtualSize = built.size();
      moved.rawSize = rawSize;
      SetLe32(rebuilt, section.header + kVirtualSizeAt, moved.virtualSize);
      SetLe32(rebuilt, section.header + kRawSizeField, moved.rawSize);
    }
    // The image size is the end of the highest section, rounded up to the section alignment.
    imageSize = std::max(
        imageSize, moved.virtualAddress + AlignUp(moved.virtualSize, layout.sectionAlignment));
    if (Get32(rebuilt, section.header + kCharacteristicsAt) & kInitializedData)
      initializedData += moved.rawSize;
  }
  // The resource directory keeps its RVA; only its size changes, to the unaligned size of the
  // built section.
  SetLe32(rebuilt, directory + 4, built.size());
  SetLe32(rebuilt, layout.optional + kImageSizeAt, imageSize);
  SetLe32(rebuilt, layout.optional + kInitializedDataSizeAt, initializedData);
  // The checksum is left at zero here.
  SetLe32(rebuilt, layout.optional + kChecksumAt, 0);
  image = rebuilt;
  return true;
}

size_t ChecksumOffset(const std::string& image) {
  PeLayout layout;
  std::string error;
  // Zero when the image is not a readable PE32.
  return ReadLayout(image, layout, error) ? layout.optional + kChecksumAt : 0;
}

void PeChecksum::Add(const void* data, size_t size) {
  // Summed wide and folded once at the end, which gives what folding after
  // every word gives.
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i, ++length_) {
    // Bytes in the four-byte checksum field count as zero, wherever a call to Add happens to split
    // the data.
    bool inField = length_ >= checksumAt_ && length_ < checksumAt_ + 4;
    uint64_t byte = inField ? 0 : bytes[i];
    // A byte at an odd file offset is the high byte of a little-endian 16-bit word.
    sum_ += (length_ & 1) ? byte << 8 : byte;
  }
}

uint32_t PeChecksum::Value() const {
  uint64_t sum = sum_;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The PE checksum is this folded sum plus the file's length in bytes.
  return static_cast<uint32_t>(sum + length_);
}
