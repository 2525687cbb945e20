/*
 * Builds the stub the command embeds and reads back what a stub shows. BuildStubImage copies the
 * built-in image and, only when the customisation changes resources, reads its resource tree,
 * applies version strings, then the icon, then the title, and writes the tree back; the
 * administrator level is applied after that to the final bytes. ReadStubResources reads the same
 * tree to list icon sizes, version strings and numbers and the title. The helpers parse raw
 * little-endian bytes with Get16 and Get32, which give 0 past the end.
 */
#include "tools/qpsfx/stub_customisation.h"

#include <string.h>

#include <fstream>
#include <map>
#include <sstream>

#include "resources/resource_ids.h"
#include "tools/qpsfx/execution_level.h"
#include "tools/qpsfx/pe_resources.h"
#include "tools/qpsfx/stub_image.h"
#include "tools/qpsfx/zip_format.h"

// The only keys --version-info accepts, in the order VersionKeyList shows them.
const char* const kVersionKeys[] = {"CompanyName",      "ProductName",    "FileDescription",
                                    "FileVersion",      "ProductVersion", "LegalCopyright",
                                    "OriginalFilename", "InternalName",   "Comments"};
const size_t kVersionKeyCount = sizeof kVersionKeys / sizeof kVersionKeys[0];

namespace {

const uint16_t kDefaultLanguage = 0x409;
// The 16-bit length at the start of every version node caps its size.
const uint32_t kMaxNodeLength = 0xFFFF;

// Icon files: a 6-byte header (reserved, type 1, count) and a 16-byte entry an
// image; the group icon resource keeps the first 12 bytes of each entry and a
// 16-bit image id in place of the file offset.
const size_t kIconHeaderSize = 6;
const size_t kIconEntrySize = 16;
const size_t kGroupEntryHead = 12;
const uint16_t kIconType = 1;
const size_t kMaxIcons = 255;
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
const size_t kPngSignatureSize = 8;
// A bitmap image within an icon starts with this header size, which is how it is told apart from
// PNG.
const uint32_t kBitmapHeaderSize = 40;

// A version resource: nested nodes of a 16-bit length, value length and type (1
// for text), a key, and a value and children each aligned to 4 bytes.
const size_t kFixedInfoSize = 52;
// Each version takes two 32-bit halves: FileVersion at 8 and 12, ProductVersion at 16 and 20.
const size_t kFileVersionAt = 8;  // within the fixed information
const size_t kProductVersionAt = 16;
const uint16_t kTextNode = 1;
const int kVersionParts = 4;
const uint32_t kMaxVersionPart = 0xFFFF;

// The string table block that holds the title: strings are numbered sixteen a
// block, the block named one more than the number divided by sixteen.
const uint16_t kStringsPerBlock = 16;

// Classic dialog templates: style, extended style, item count and the four
// coordinates, then menu, class and caption.
const size_t kDialogHeaderSize = 18;
const uint32_t kDialogSetFont = 0x40;

// Rounds the size up to a multiple of 4: 5 becomes 8, 8 stays 8.
void PadTo4(std::string& bytes) { bytes.resize((bytes.size() + 3) & ~size_t(3), '\0'); }

size_t AlignTo4(size_t at) { return (at + 3) & ~size_t(3); }

std::u16string Utf16(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

// UTF-8 as UTF-16; false when the text is not UTF-8 or holds a zero.
bool Utf8ToUtf16(const std::string& utf8, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    uint8_t lead = utf8[i];
    // The lead byte's high bits give the count of continuation bytes: 110xxxxx one, 1110xxxx two,
    // 11110xxx three; a stray continuation byte or 0xF8 and above is rejected.
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    // i + extra must still lie inside the text, or the sequence is cut short.
    if (extra < 0 || i + extra >= utf8.size()) return false;
    // 0x3F >> extra keeps the lead's payload bits: 5 for a two-byte form, 4 for three, 3 for four.
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      uint8_t next = utf8[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms (C0 80 for zero, for one), surrogate code points, values above U+10FFFF and
    // zero itself are refused.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code == 0 || code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      return false;
    }
    // Above the BMP the value becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
    // D83D then DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += extra + 1;
  }
  return true;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    // Only a high surrogate followed by a low one is joined; a lone surrogate is written in the
    // three-byte form of its own value.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) PutLe16(bytes, c);
  return bytes;
}

// The NUL-terminated UTF-16 text at at; at moves behind the terminator.
std::u16string ReadText16(const std::string& bytes, size_t& at) {
  std::u16string text;
  // Also stops at the end of the bytes, so text without a terminator is returned as read, with at
  // behind its last whole 16-bit unit.
  while (at + 2 <= bytes.size()) {
    char16_t c = static_cast<char16_t>(Get16(bytes, at));
    at += 2;
    if (c == 0) break;
    text += c;
  }
  return text;
}

// The language of the stub's resource of that type, for the resources that
// replace it.
uint16_t LanguageOf(const ResourceTree& tree, uint16_t type) {
  // The first matching entry in tree order gives the language; with none, kDefaultLanguage is
  // used.
  for (const auto& item : tree) {
    if (item.first.type == ResourceId::Number(type)) return item.first.language;
  }
  return kDefaultLanguage;
}

// ---- Icon ----

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return true;
}

bool IsPng(const std::string& image) {
  return image.compare(0, kPngSignatureSize, kPngSignature, kPngSignatureSize) == 0;
}

// The stub's icon replaced by every image of the icon file, in its order: the
// images as icon resources numbered from 1, the group icon under the name the
// dialog loads.
bool ApplyIcon(const std::string& path, ResourceTree& tree, std::string& error) {
  std::string file;
  if (!ReadFile(path, file, error)) return false;
  // Read before the size check; Get16 gives 0 past the end, so a file too short for the header
  // still fails below.
  size_t count = Get16(file, 4);
  if (file.size() < kIconHeaderSize || Get16(file, 0) != 0 || Get16(file, 2) != kIconType ||
      count == 0) {
    error = path + " is no icon file (.ico)";
    return false;
  }
  // The entries must fit behind the 6-byte header: 3 images need 6 + 3 * 16 = 54 bytes.
  if (count > kMaxIcons || kIconHeaderSize + count * kIconEntrySize > file.size()) {
    error = path + ": its directory of " + std::to_string(count) + " images is cut short";
    return false;
  }
  uint16_t language = LanguageOf(tree, kResourceGroupIcon);
  // Every icon and group icon of the stub is removed, so none of its old images stay beside the
  // new ones.
  for (auto item = tree.begin(); item != tree.end();) {
    bool icon = item->first.type == ResourceId::Number(kResourceIcon);
    bool group = item->first.type == ResourceId::Number(kResourceGroupIcon);
    item = icon || group ? tree.erase(item) : std::next(item);
  }
  std::string group = file.substr(0, kIconHeaderSize);
  for (size_t i = 0; i < count; ++i) {
    size_t entry = kIconHeaderSize + i * kIconEntrySize;
    uint32_t size = Get32(file, entry + 8);
    uint32_t offset = Get32(file, entry + 12);
    // Written as size <= size of file - offset so that offset + size cannot overflow.
    std::string image = offset <= file.size() && size <= file.size() - offset
                            ? file.substr(offset, size)
                            : std::string();
    if (image.empty() || (!IsPng(image) && Get32(image, 0) != kBitmapHeaderSize)) {
      error = path + ": image " + std::to_string(i + 1) +
              " is not a PNG or bitmap image within the file";
      return false;
    }
    uint16_t id = static_cast<uint16_t>(i + 1);
    tree[ResourceKey{ResourceId::Number(kResourceIcon), ResourceId::Number(id), language}] = image;
    // The group entry keeps the file entry's first 12 bytes, up to its file offset, and then the
    // image's id, e.g. 2 for the second image.
    group += file.substr(entry, kGroupEntryHead);
    PutLe16(group, id);
  }
  ResourceId name = ResourceId::Text(Utf16(RESOURCE_NAME(IDI_PROGRAM)));
  tree[ResourceKey{ResourceId::Number(kResourceGroupIcon), name, language}] = group;
  return true;
}

// ---- Version information ----

struct VersionNode {
  std::u16string key;
  uint16_t type = 0;
  uint16_t valueLength = 0;  // as stored: characters for text, bytes otherwise
  std::string value;
  std::vector<VersionNode> children;
};

bool ParseNode(const std::string& bytes, size_t at, size_t end, VersionNode& node, int depth) {
  size_t length = Get16(bytes, at);
  // A node needs at least its three 16-bit fields and must lie within its parent; past depth 4 the
  // parse fails, which bounds the recursion.
  if (length < 6 || at + length > end || depth > 4) return false;
  end = at + length;
  node.valueLength = static_cast<uint16_t>(Get16(bytes, at + 2));
  node.type = static_cast<uint16_t>(Get16(bytes, at + 4));
  size_t cursor = at + 6;
  node.key = ReadText16(bytes, cursor);
  cursor = AlignTo4(cursor);
  // A text node's stored length counts 16-bit characters, so 5 means 10 bytes.
  size_t valueBytes = node.type == kTextNode ? 2u * node.valueLength : node.valueLength;
  if (cursor + valueBytes > end) return false;
  node.value = bytes.substr(cursor, valueBytes);
  cursor = AlignTo4(cursor + valueBytes);
  while (cursor < end) {
    VersionNode child;
    if (!ParseNode(bytes, cursor, end, child, depth + 1)) return false;
    // The next sibling starts at the child's length rounded up to 4: a child of 22 bytes at 40
    // puts the next at 64.
    cursor = AlignTo4(cursor + Get16(bytes, cursor));
    node.children.push_back(child);
  }
  return true;
}

// The node's bytes; false when it passes the 64 KiB a version node can hold.
bool WriteNode(const VersionNode& node, std::string& bytes) {
  std::string out;
  // Written as 0 and filled in at the end, once the whole size is known.
  PutLe16(out, 0);
  PutLe16(out, node.valueLength);
  PutLe16(out, node.type);
  out += Utf16Bytes(node.key);
  PutLe16(out, 0);
  PadTo4(out);
  out += node.value;
  for (const VersionNode& child : node.children) {
    // Each child starts on a 4-byte boundary; no padding follows the last one, so the node's
    // length ends at its last byte.
    PadTo4(out);
    std::string childBytes;
    if (!WriteNode(child, childBytes)) return false;
    out += childBytes;
  }
  // Checked after the children: a child over the limit fails first, and children that fit can
  // still push their parent over it.
  if (out.size() > kMaxNodeLength) return false;
  out[0] = static_cast<char>(out.size());
  out[1] = static_cast<char>(out.size() >> 8);
  bytes = out;
  return true;
}

VersionNode* Child(VersionNode& node, const std::u16string& key) {
  for (VersionNode& child : node.children) {
    if (child.key == key) return &child;
  }
  return nullptr;
}

// The string table of the version resource: the first table of StringFileInfo.
VersionNode* StringTable(VersionNode& root) {
  VersionNode* info = Child(root, u"StringFileInfo");
  // Only the first table is edited or shown; ReadVersion refuses a root whose StringFileInfo is
  // missing or empty.
  return info && !info->children.empty() ? &info->children[0] : nullptr;
}

// "3.1" as the two 32-bit halves of a fixed version: up to four numbers.
bool ParseVersion(const std::string& text, uint32_t& high, uint32_t& low) {
  // Missing parts stay 0: "3.1" gives high 0x00030001 and low 0.
  uint32_t parts[kVersionParts] = {0, 0, 0, 0};
  int count = 0;
  size_t at = 0;
  while (true) {
    size_t dot = text.find('.', at);
    std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    // At most five digits keeps stoul from overflowing before the 65535 check; an empty part, as
    // in "3..1" or a trailing dot, fails.
    if (count == kVersionParts || part.empty() || part.size() > 5 ||
        part.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    parts[count] = static_cast<uint32_t>(std::stoul(part));
    if (parts[count++] > kMaxVersionPart) return false;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  high = parts[0] << 16 | parts[1];
  low = parts[2] << 16 | parts[3];
  return true;
}

bool KnownVersionKey(const std::string& key) {
  for (size_t i = 0; i < kVersionKeyCount; ++i) {
    if (key == kVersionKeys[i]) return true;
  }
  return false;
}

std::string VersionKeyList() {
  std::string list;
  for (size_t i = 0; i < kVersionKeyCount; ++i)
    list += (i ? ", " : "") + std::string(kVersionKeys[i]);
  return list;
}

// Sets one string of the table (a new key goes behind the others) and, for the
// two versions, the numbers of the fixed information.
bool SetVersionString(VersionNode& root, const std::string& setting, std::string& error) {
  size_t equals = setting.find('=');
  std::string key = setting.substr(0, equals);
  // key is everything before the first '=', so the value may itself hold more '='.
  if (equals == std::string::npos || !KnownVersionKey(key)) {
    error = "--version-info " + setting + ": give KEY=VALUE with a KEY of " + VersionKeyList();
    return false;
  }
  std::string value = setting.substr(equals + 1);
  std::u16string text;
  if (!Utf8ToUtf16(value, text)) {
    error = "--version-info " + key + ": the value is not UTF-8 text";
    return false;
  }
  bool fileVersion = key == "FileVersion";
  // The two version keys must also parse as numbers, which go into the fixed information; the text
  // is still stored as the user gave it.
  if (fileVersion || key == "ProductVersion") {
    uint32_t high = 0, low = 0;
    if (!ParseVersion(value, high, low)) {
      error = "--version-info " + key + "=" + value +
              ": give one to four numbers from 0 to 65535 separated by dots, e.g. 3.1.0.0";
      return false;
    }
    size_t at = fileVersion ? kFileVersionAt : kProductVersionAt;
    SetLe32(root.value, at, high);
    SetLe32(root.value, at + 4, low);
  }
  VersionNode* table = StringTable(root);
  // table is not null: ReadVersion accepted the root only with a string table.
  VersionNode* node = Child(*table, Utf16(key.c_str()));
  if (node == nullptr) {
    // An unknown key is added as a text node behind the existing strings.
    table->children.push_back(VersionNode{Utf16(key.c_str()), kTextNode, 0, "", {}});
    node = &table->children.back();
  }
  node->value = Utf16Bytes(text);
  PutLe16(node->value, 0);
  // The length counts the terminator too, so "3.1" gives 4.
  node->valueLength = static_cast<uint16_t>(text.size() + 1);
  return true;
}

bool ReadVersion(const ResourceTree& tree, ResourceKey& key, VersionNode& root) {
  for (const auto& item : tree) {
    if (item.first.type == ResourceId::Number(kResourceVersion)) {
      // Only the first version resource in tree order is read; key returns it so the rewrite
      // replaces that same entry.
      key = item.first;
      // The fixed information must be exactly 52 bytes for the version offsets to be valid.
      return ParseNode(item.second, 0, item.second.size(), root, 0) &&
             root.value.size() == kFixedInfoSize && StringTable(root) != nullptr;
    }
  }
  return false;
}

bool ApplyVersionInfo(const std::vector<std::string>& settings, ResourceTree& tree,
                      std::string& error) {
  ResourceKey key;
  VersionNode root;
  if (!ReadVersion(tree, key, root)) {
    error = "the stub's version information cannot be read";
    return false;
  }
  for (const std::string& setting : settings) {
    if (!SetVersionString(root, setting, error)) return false;
  }
  // tree[key] changes only when WriteNode succeeds, since it assigns its output last.
  if (!WriteNode(root, tree[key])) {
    error = "the version information passes the 64 KiB Windows reads; give shorter values";
    return false;
  }
  return true;
}

// ---- Title ----

// The dialog template with another caption; false when it is no classic template.
bool SetDialogCaption(std::string& dialog, const std::u16string& caption) {
  // 0xFFFF in the second 16-bit word marks an extended template, which is not rewritten.
  if (Get16(dialog, 2) == 0xFFFF || dialog.size() < kDialogHeaderSize) return false;
  size_t at = kDialogHeaderSize;
  // Each is either 0xFFFF and a 16-bit ordinal, 4 bytes in all, or NUL-terminated text.
  for (int field = 0; field < 2; ++field) {  // menu, then window class
    uint32_t first = Get16(dialog, at);
    if (first == 0xFFFF) {
      at += 4;
    } else {
      ReadText16(dialog, at);
    }
  }
  size_t captionAt = at;
  ReadText16(dialog, at);
  size_t captionEnd = at;
  // With the set-font style bit, a 16-bit point size and a face name follow the caption; they are
  // copied as they stand.
  if (Get32(dialog, 0) & kDialogSetFont) {
    at += 2;
    ReadText16(dialog, at);
  }
  size_t headerEnd = at;
  // The items start at the next 4-byte boundary; the rebuilt header is padded again because a new
  // caption length can move that boundary.
  size_t itemsAt = AlignTo4(headerEnd);
  if (itemsAt > dialog.size()) return false;
  std::string rebuilt = dialog.substr(0, captionAt) + Utf16Bytes(caption);
  PutLe16(rebuilt, 0);
  rebuilt += dialog.substr(captionEnd, headerEnd - captionEnd);
  PadTo4(rebuilt);
  rebuilt += dialog.substr(itemsAt);
  dialog = rebuilt;
  return true;
}

bool ApplyTitle(const std::string& title, ResourceTree& tree, std::string& error) {
  std::u16string text;
  if (!Utf8ToUtf16(title, text)) {
    error = "--title is not UTF-8 text";
    return false;
  }
  if (text.empty() || text.size() > kMaxTitleLength) {
    error = "--title must hold 1 to " + std::to_string(kMaxTitleLength) + " characters";
    return false;
  }
  // Every dialog template gets the caption; one that cannot be read fails the whole title.
  for (auto& item : tree) {
    if (item.first.type == ResourceId::Number(kResourceDialog) &&
        !SetDialogCaption(item.second, text)) {
      error = "the stub's dialog templates cannot be read";
      return false;
    }
  }
  std::string block;
  // A block holds 16 counted strings, each a 16-bit length and that many UTF-16 units without
  // terminator; every slot but the title's is written empty.
  for (uint16_t i = 0; i < kStringsPerBlock; ++i) {
    if (i == IDS_TITLE % kStringsPerBlock) {
      PutLe16(block, text.size());
      block += Utf16Bytes(text);
    } else {
      PutLe16(block, 0);
    }
  }
  uint16_t language = LanguageOf(tree, kResourceDialog);
  // The block is named IDS_TITLE / 16 + 1: a string numbered 35 would be slot 3 of block 3.
  tree[ResourceKey{ResourceId::Number(kResourceString),
                   ResourceId::Number(IDS_TITLE / kStringsPerBlock + 1), language}] = block;
  return true;
}

std::string TitleOf(const ResourceTree& tree) {
  for (const auto& item : tree) {
    if (item.first.type == ResourceId::Number(kResourceString) &&
        item.first.name == ResourceId::Number(IDS_TITLE / kStringsPerBlock + 1)) {
      size_t at = 0;
      // Walks the counted strings, skipping each by its length, up to the title's slot.
      for (uint16_t i = 0; i < kStringsPerBlock; ++i) {
        size_t length = Get16(item.second, at);
        if (i == IDS_TITLE % kStringsPerBlock) {
          std::u16string text;
          for (size_t k = 0; k < length; ++k) {
            text += static_cast<char16_t>(Get16(item.second, at + 2 + 2 * k));
          }
          return Utf16ToUtf8(text);
        }
        at += 2 + 2 * length;
      }
    }
  }
  return std::string();
}

std::string VersionNumbers(const std::string& fixed, size_t at) {
  uint32_t high = Get32(fixed, at), low = Get32(fixed, at + 4);
  return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
         std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF);
}

}  // namespace

bool BuildStubImage(const StubCustomisation& customisation, StubImage& stub, std::string& error) {
  // The built-in image is always the starting point; without resource changes only the
  // administrator level may alter it.
  stub.bytes.assign(reinterpret_cast<const char*>(kStubImage), kStubImageSize);
  // needsChecksum makes SfxWriter sum the file; it is set exactly when WriteResources rewrites the
  // image, which clears the stored checksum.
  stub.needsChecksum = customisation.ChangesResources();
  if (stub.needsChecksum) {
    ResourceTree tree;
    if (!ReadResources(stub.bytes, tree, error)) return false;
    if (!customisation.versionInfo.empty() &&
        !ApplyVersionInfo(customisation.versionInfo, tree, error)) {
      return false;
    }
    if (!customisation.iconFile.empty() && !ApplyIcon(customisation.iconFile, tree, error)) {
      return false;
    }
    if (customisation.hasTitle && !ApplyTitle(customisation.title, tree, error)) return false;
    if (!WriteResources(stub.bytes, tree, error)) return false;
    // Readers that walk a file forward from its start would take these bytes for
    // an entry; the stock stub never holds them, and a customised one must not.
    std::string signature;
    PutLe32(signature, kLocalHeaderSignature);
    // Searched over the whole customised image, so new icon pixels or version numbers that form
    // the signature are caught.
    if (stub.bytes.find(signature) != std::string::npos) {
      error =
          "the customised stub would hold the bytes 50 4B 03 04 of a ZIP local header, which "
          "readers that scan the file from its start take for an entry: change the icon's "
          "pixels or the version numbers";
      return false;
    }
  }
  if (customisation.admin && !RequireAdministrator(stub.bytes)) {
    error = "the embedded stub's manifest holds no execution level to rewrite";
    return false;
  }
  return true;
}

bool ReadStubResources(const std::string& image, StubResources& resources, std::string& error) {
  ResourceTree tree;
  if (!ReadResources(image, tree, error)) return false;
  // Icon images by their numeric id, so each group entry's id finds its image; the pointers stay
  // valid while tree lives.
  std::map<uint16_t, const std::string*> icons;
  for (const auto& item : tree) {
    if (item.first.type == ResourceId::Number(kResourceIcon)) {
      icons[item.first.name.number] = &item.second;
    }
  }
  for (const auto& item : tree) {
    if (!(item.first.type == ResourceId::Number(kResourceGroupIcon))) continue;
    const std::string& group = item.second;
    for (size_t i = 0; i < Get16(group, 4); ++i) {
      // Group entries are 14 bytes each, the 12 kept bytes and the 16-bit id, behind the 6-byte
      // header.
      size_t entry = kIconHeaderSize + i * (kGroupEntryHead + 2);
      uint32_t width = static_cast<uint8_t>(group[entry]),
               height = static_cast<uint8_t>(group[entry + 1]);
      auto image = icons.find(static_cast<uint16_t>(Get16(group, entry + kGroupEntryHead)));
      bool png = image != icons.end() && IsPng(*image->second);
      // A stored width or height of 0 is shown as 256; for an image that is not PNG the entry's
      // bit count at offset 6 is shown.
      resources.iconSizes.push_back(
          std::to_string(width ? width : 256) + "x" + std::to_string(height ? height : 256) + " " +
          (png ? std::string("PNG") : std::to_string(Get16(group, entry + 6)) + "-bit"));
    }
    break;  // Windows shows the first group icon
  }
  ResourceKey key;
  VersionNode root;
  // Without a readable version resource the version fields are left as they were.
  if (ReadVersion(tree, key, root)) {
    for (const VersionNode& node : StringTable(root)->children) {
      std::u16string text;
      // The value is read up to its first zero unit or its end, whichever comes first.
      for (size_t k = 0; k + 1 < node.value.size(); k += 2) {
        char16_t c = static_cast<char16_t>(Get16(node.value, k));
        if (c == 0) break;
        text += c;
      }
      resources.versionStrings.emplace_back(Utf16ToUtf8(node.key), Utf16ToUtf8(text));
    }
    resources.fileVersion = VersionNumbers(root.value, kFileVersionAt);
    resources.productVersion = VersionNumbers(root.value, kProductVersionAt);
  }
  resources.title = TitleOf(tree);
  return true;
}
