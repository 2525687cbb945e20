// The resources compiled into the real stub: the three dialog templates, control
// by control, the icon, the application manifest and the version record, read
// back from the executable's resource section.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/unit/support/sfx_builder.h"

namespace {

// Little-endian read; at() throws on data too short. Bytes 0x34 0x12 give 0x1234.
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1))
                                                                    << 8);
}
// Low word first: bytes 78 56 34 12 give 0x12345678.
uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// A resource name as the resource section holds it.
std::u16string Utf16(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

// The resources of a PE image, found by type and name (text or ordinal).
class ResourceReader {
 public:
  // Walks the PE headers once to keep the section table and the file offset of the resource
  // section; Find then works from those alone.
  explicit ResourceReader(std::string image) : image_(std::move(image)) {
    // The 32-bit field at 0x3C of the DOS header holds the offset of the PE signature.
    uint32_t pe = U32(image_, 0x3C);
    EXPECT_EQ(image_.substr(pe, 4), std::string("PE\0\0", 4));
    // The file header follows the 4-byte signature: section count at +6 (pe + 6), optional header
    // size at +20 (pe + 20), and the optional header itself starts at pe + 24.
    uint16_t sectionCount = U16(image_, pe + 6);
    uint16_t optionalSize = U16(image_, pe + 20);
    size_t optional = pe + 24;
    // 0x10B marks a PE32 optional header, whose data directories start at offset 96; in PE32+ they
    // sit elsewhere.
    EXPECT_EQ(U16(image_, optional), 0x10B) << "PE32";
    // Each data directory entry is 8 bytes (RVA, size); index 2 is the resource table, of which
    // only its RVA is kept.
    rsrcRva_ = U32(image_, optional + 96 + 2 * 8);
    // The section table follows the optional header, whose size comes from the file header rather
    // than being assumed.
    size_t section = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i, section += 40) {
      // A 40-byte section header holds its virtual size at +8, its RVA at +12 and its file offset
      // at +20.
      sections_.push_back(
          {U32(image_, section + 12), U32(image_, section + 8), U32(image_, section + 20)});
    }
    rsrcOffset_ = FileOffset(rsrcRva_);
  }

  // The data of the first language of resource (type, name); empty when missing.
  std::string Find(uint16_t type, const std::u16string& name, uint16_t nameId = 0) {
    // The type level is searched by number only.
    size_t names = Subdirectory(rsrcOffset_, nullptr, type);
    if (!names) return {};
    // An empty name makes the name level search by nameId instead.
    size_t languages = Subdirectory(names, name.empty() ? nullptr : &name, nameId);
    if (!languages) return {};
    // The first entry after the 16-byte directory header is the first language; its target, at +4,
    // is the offset of a data entry within the section.
    size_t entry = rsrcOffset_ + (U32(image_, languages + 16 + 4) & 0x7FFFFFFF);
    // A data entry holds the data's RVA and then its size.
    return image_.substr(FileOffset(U32(image_, entry)), U32(image_, entry + 4));
  }

 private:
  struct Section {
    uint32_t rva, size, offset;
  };

  // Maps an RVA to a file offset through the section holding it: RVA 0x5010 in a section at RVA
  // 0x5000 stored at 0x400 gives 0x410.
  size_t FileOffset(uint32_t rva) const {
    for (const Section& s : sections_) {
      if (rva >= s.rva && rva < s.rva + s.size) return rva - s.rva + s.offset;
    }
    // 0 is returned after the failure is recorded, so reading goes on at the start of the image
    // instead of crashing.
    ADD_FAILURE() << "no section holds rva " << rva;
    return 0;
  }

  // The subdirectory of the entry named name (or numbered id) in directory at.
  size_t Subdirectory(size_t at, const std::u16string* name, uint16_t id) {
    // A directory header is 16 bytes, with the count of named entries at +12 and of numbered ones
    // at +14; the 8-byte entries follow, named first.
    uint16_t named = U16(image_, at + 12), numbered = U16(image_, at + 14);
    for (uint32_t i = 0; i < uint32_t{named} + numbered; ++i) {
      size_t entry = at + 16 + 8 * i;
      uint32_t key = U32(image_, entry), target = U32(image_, entry + 4);
      bool match;
      // The high bit of the key marks a name: the rest is the offset, from the section start, of a
      // UTF-16 string prefixed with its length and not terminated.
      if (key & 0x80000000) {
        size_t text = rsrcOffset_ + (key & 0x7FFFFFFF);
        std::u16string entryName;
        for (uint16_t c = 0; c < U16(image_, text); ++c) entryName += U16(image_, text + 2 + 2 * c);
        match = name && *name == entryName;
      } else {
        // Numbered entries match only when searching by id, and named ones only when searching by
        // name.
        match = !name && key == id;
      }
      // Masking the high bit, which flags a subdirectory, gives the offset from the section start.
      if (match) return rsrcOffset_ + (target & 0x7FFFFFFF);
    }
    // 0 means not found; Find treats it as a missing resource.
    return 0;
  }

  std::string image_;
  std::vector<Section> sections_;
  uint32_t rsrcRva_ = 0;
  size_t rsrcOffset_ = 0;
};

// One control of a classic template; style is compared as a whole value.
struct Control {
  int id;
  std::string className;
  std::u16string text;
  int x, y, width, height;
  uint32_t style;
};

struct Dialog {
  uint32_t style = 0, exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::u16string menu, windowClass, caption, font;
  int pointSize = 0;
  std::vector<Control> controls;
};

// A sz_Or_Ord field: an ordinal is written as "#n".
std::u16string ReadNameOrOrdinal(const std::string& b, size_t& at) {
  // 0xFFFF followed by a 16-bit ordinal becomes "#n", for example FFFF 0080 gives "#128".
  // Otherwise a zero-terminated UTF-16 string is read, and at moves past the terminator.
  std::u16string text;
  if (U16(b, at) == 0xFFFF) {
    std::string ordinal = "#" + std::to_string(U16(b, at + 2));
    at += 4;
    return std::u16string(ordinal.begin(), ordinal.end());
  }
  for (; U16(b, at); at += 2) text += U16(b, at);
  at += 2;
  return text;
}

// Ordinals 0x80 to 0x83 are the predefined classes Button, Edit, Static and ListBox. Text names
// are uppercased so they compare with the uppercase names the tests expect.
std::string ClassName(const std::u16string& raw) {
  static const char* const kPredefined[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX"};
  std::string ascii(raw.begin(), raw.end());
  for (int i = 0; i < 4; ++i) {
    if (ascii == "#" + std::to_string(0x80 + i)) return kPredefined[i];
  }
  for (char& c : ascii) c = static_cast<char>(toupper(c));
  return ascii;
}

int16_t S16(const std::string& b, size_t at) { return static_cast<int16_t>(U16(b, at)); }

// A classic (not extended) dialog template.
Dialog ParseDialog(const std::string& b) {
  Dialog d;
  // An extended template starts with version 1 and signature 0xFFFF, which read as one
  // little-endian value give 0xFFFF0001.
  EXPECT_NE(U32(b, 0), 0xFFFF0001u) << "an extended template";
  d.style = U32(b, 0);
  d.exStyle = U32(b, 4);
  uint16_t count = U16(b, 8);
  // The classic header is 18 bytes: style, extended style, control count, then x, y, width and
  // height as signed 16-bit values.
  d.x = S16(b, 10), d.y = S16(b, 12), d.width = S16(b, 14), d.height = S16(b, 16);
  size_t at = 18;
  d.menu = ReadNameOrOrdinal(b, at);
  d.windowClass = ReadNameOrOrdinal(b, at);
  d.caption = ReadNameOrOrdinal(b, at);
  if (d.style & 0x40) {  // DS_SETFONT
    d.pointSize = U16(b, at);
    at += 2;
    d.font = ReadNameOrOrdinal(b, at);
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Each control item starts on a 4-byte boundary: at 0x4A moves to 0x4C, at 0x4C stays.
    at = (at + 3) & ~size_t{3};
    Control c;
    c.style = U32(b, at);
    EXPECT_EQ(U32(b, at + 4), 0u) << "extended style of control " << i;
    c.x = S16(b, at + 8), c.y = S16(b, at + 10), c.width = S16(b, at + 12);
    c.height = S16(b, at + 14);
    c.id = U16(b, at + 16);
    at += 18;
    c.className = ClassName(ReadNameOrOrdinal(b, at));
    c.text = ReadNameOrOrdinal(b, at);
    // The creation data is a 16-bit byte count followed by that many bytes; with a count of 0 only
    // the count itself is skipped.
    at += 2 + U16(b, at);  // creation data
    d.controls.push_back(c);
  }
  return d;
}

class StubResources : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QP_STUB_EXE
    // Reads the stub executable named at build time.
    reader_.reset(new ResourceReader(ReadBytes(QP_STUB_EXE)));
#else
    GTEST_SKIP() << "built without the stub";
#endif
  }
  Dialog LoadDialog(const char* name) {
    // Resource type 5 holds dialogs, looked up by their text name.
    std::string data = reader_->Find(5, Utf16(name));
    EXPECT_FALSE(data.empty()) << name;
    // A missing template yields an empty Dialog, so the checks after it fail instead of parsing
    // nothing.
    return data.empty() ? Dialog() : ParseDialog(data);
  }
  void ExpectControls(const Dialog& dialog, const std::vector<Control>& expected) {
    // Controls are compared in template order, which is also their tab order, so a reordering
    // fails here.
    ASSERT_EQ(dialog.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const Control& a = dialog.controls[i];
      const Control& e = expected[i];
      SCOPED_TRACE("control #" + std::to_string(i + 1) + ", id " + std::to_string(e.id));
      EXPECT_EQ(a.id, e.id);
      EXPECT_EQ(a.className, e.className);
      EXPECT_TRUE(a.text == e.text) << std::string(a.text.begin(), a.text.end());
      EXPECT_EQ(a.x, e.x);
      EXPECT_EQ(a.y, e.y);
      EXPECT_EQ(a.width, e.width);
      EXPECT_EQ(a.height, e.height);
      EXPECT_EQ(a.style, e.style) << std::hex << a.style;
    }
  }
  // Every template is expected in 8-point MS Sans Serif with no menu, no window class and no
  // extended style.
  void ExpectFrame(const Dialog& d, const std::u16string& caption, int x, int y, int width,
                   int height, uint32_t style) {
    EXPECT_EQ(d.style, style) << std::hex << d.style;
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(d.x, x);
    EXPECT_EQ(d.y, y);
    EXPECT_EQ(d.width, width);
    EXPECT_EQ(d.height, height);
    EXPECT_TRUE(d.menu.empty());
    EXPECT_TRUE(d.windowClass.empty());
    EXPECT_TRUE(d.caption == caption);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_TRUE(d.font == u"MS Sans Serif");
  }
  std::unique_ptr<ResourceReader> reader_;
};

// Controls with no identifier read back as 0xFFFF.
const uint16_t kUnused = 0xFFFF;

TEST_F(StubResources, MainDialogTemplate) {
  Dialog d = LoadDialog(RESOURCE_NAME(IDD_MAIN));
  ExpectFrame(d, u"Quillpack 2.0 SFX", 5, 22, 318, 110, 0x90C808C4);
  ExpectControls(
      d, {
             {IDC_FOLDER, "EDIT", u"", 10, 75, 245, 15, 0x50810000},
             {kUnused, "STATIC", u"Extract to:", 10, 66, 39, 8, 0x50000000},
             {IDC_CANCEL, "BUTTON", u"&Cancel", 260, 25, 50, 15, 0x50010000},
             {IDC_EXTRACT, "BUTTON", u"&Extract", 260, 5, 50, 15, 0x50010001},
             {IDC_OVERWRITE, "BUTTON", u"Overwrite existing files", 10, 52, 83, 15, 0x50000002},
             {IDC_BROWSE, "BUTTON", u"Browse", 260, 75, 50, 15, 0x50010000},
             {IDC_FILELIST, "BUTTON", u"FileList", 260, 45, 50, 15, 0x50010000},
             {IDC_ENTRIES, "LISTBOX", u"", 185, 35, 20, 0, 0x4020000B},
             {IDC_ENTRIES_SPARE, "LISTBOX", u"", 130, 35, 20, 0, 0x4020000B},
             {IDC_HINT_EXTRACT, "STATIC",
              u"To extract all files to the folder specified belowe, use the \"Extract\" button.",
              10, 5, 245, 10, 0x50020000},
             {IDC_HINT_FILELIST, "STATIC",
              u"To (de)select idividual files to extract, use the \"FileList\" button.", 10, 14,
              245, 8, 0x50020000},
             {kUnused, "STATIC", d.controls.size() > 11 ? d.controls[11].text : u"", 10, 95, 300,
              11, 0x50820001},
             {IDC_INTRO, "EDIT", u"", 10, 25, 245, 30, 0x50000804},
         });
  // The banner names the product, with the registered sign as one character.
  ASSERT_EQ(d.controls.size(), 13u);
  EXPECT_EQ(d.controls[11].text.find(u"Quillpack \u00AE SFX"), 0u);
}

TEST_F(StubResources, FileListTemplate) {
  Dialog d = LoadDialog(RESOURCE_NAME(IDD_FILELIST));
  ExpectFrame(d, u"Quillpack 2.0 SFX", 24, 25, 199, 218, 0x90C800C0);
  ExpectControls(
      d, {
             {IDC_ENTRIES, "LISTBOX", u"", 10, 15, 180, 175, 0x50A000CB},
             {IDC_ENTRIES_SPARE, "LISTBOX", u"", 10, 15, 180, 175, 0x50A000CB},
             {IDC_EXTRACT, "BUTTON", u"Extract", 40, 195, 50, 15, 0x50010001},
             {IDC_CANCEL, "BUTTON", u"Cancel", 100, 195, 50, 15, 0x50010000},
             {kUnused, "STATIC", u"(De)select files to extract:", 11, 5, 110, 8, 0x50020000},
         });
}

TEST_F(StubResources, PasswordTemplate) {
  Dialog d = LoadDialog(RESOURCE_NAME(IDD_PASSWORD));
  ExpectFrame(d, u"Quillpack SFX", 40, 82, 128, 67, 0x90C008C4);
  ExpectControls(d, {
                        {IDC_PASSWORD, "EDIT", u"", 14, 21, 96, 12, 0x50830020},
                        {IDC_OK, "BUTTON", u"OK", 36, 42, 50, 15, 0x50030001},
                        {kUnused, "STATIC", u"Enter password:", 13, 7, 60, 8, 0x50000000},
                    });
}

TEST_F(StubResources, IconGroupHoldsOne32By32SixteenColourImage) {
  // Type 14 holds icon groups. The group header is reserved 0, type 1 and count 1, then one
  // 14-byte entry with width, height, colour count, planes, bit count, byte size and image id.
  std::string group = reader_->Find(14, Utf16(RESOURCE_NAME(IDI_PROGRAM)));
  ASSERT_EQ(group.size(), 6u + 14u);
  EXPECT_EQ(U16(group, 0), 0);
  EXPECT_EQ(U16(group, 2), 1);  // icons
  EXPECT_EQ(U16(group, 4), 1);  // one image
  EXPECT_EQ(static_cast<uint8_t>(group[6]), 32);
  EXPECT_EQ(static_cast<uint8_t>(group[7]), 32);
  EXPECT_EQ(static_cast<uint8_t>(group[8]), 16);
  EXPECT_EQ(U16(group, 10), 1);  // planes
  EXPECT_EQ(U16(group, 12), 4);  // bits per pixel
  EXPECT_EQ(U16(group, 18), 1);  // image identifier

  // Type 3 holds the icon images; the group's id 1 names this one.
  std::string image = reader_->Find(3, u"", 1);
  ASSERT_EQ(image.size(), U32(group, 14));
  // BITMAPINFOHEADER: the height counts the colour and the mask bitmaps.
  EXPECT_EQ(U32(image, 0), 40u);
  EXPECT_EQ(U32(image, 4), 32u);
  EXPECT_EQ(U32(image, 8), 64u);
  EXPECT_EQ(U16(image, 14), 4);
  // 40 header bytes, 16 palette colours of 4 bytes, 32 rows of 16 bytes for 32 pixels at 4 bits,
  // and 32 rows of 4 bytes for the 1-bit mask: 744 bytes.
  EXPECT_EQ(image.size(), 40u + 16 * 4 + 32 * 16 + 32 * 4);
}

const uint16_t kManifestType = 24;
const uint16_t kVersionType = 16;

TEST_F(StubResources, ManifestRunsAsInvokerOnTodaysWindows) {
  std::string manifest = reader_->Find(kManifestType, u"", 1);
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1";
  auto has = [&](const std::string& text) {
    EXPECT_NE(manifest.find(text), std::string::npos) << text;
  };
  has("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">");
  // No installer detection and no file virtualisation; the blanks keep room for
  // the administrator level that qpsfx --admin writes in place.
  has("<requestedExecutionLevel level=\"asInvoker\"           uiAccess=\"false\"/>");
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
  // Vista, 7, 8, 8.1, and 10/11.
  for (const char* id :
       {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
        "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
        "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    has(std::string("<supportedOS Id=\"{") + id + "}\"/>");
  }
  has("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>");
  has("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
      "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\"");
  // Every element opened is closed: a manifest Windows cannot parse stops the
  // program from starting at all.
  size_t opened = 0, closed = 0;
  // Counts opening and closing tags; self-closing tags count as neither, so any opened element
  // left unclosed makes the two counts differ.
  for (size_t at = manifest.find('<'); at != std::string::npos; at = manifest.find('<', at + 1)) {
    // Skips the XML declaration, which has no closing tag.
    if (manifest[at + 1] == '?') continue;
    size_t end = manifest.find('>', at);
    ASSERT_NE(end, std::string::npos);
    if (manifest[at + 1] == '/') {
      ++closed;
    } else if (manifest[end - 1] != '/') {
      ++opened;
    }
  }
  EXPECT_EQ(opened, closed);
}

// One node of a version record: key, value bytes and children.
struct VersionNode {
  std::u16string key;
  uint16_t type = 0;
  std::string value;
  std::vector<VersionNode> children;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

// Each node holds its total length, the value length, a type, a zero-terminated key, padding to 4
// bytes, the value, padding, then children up to the total length. For VS_VERSION_INFO the key
// ends at byte 38, aligns to 40, and the 52-byte value ends at 92.
VersionNode ParseVersionNode(const std::string& b, size_t at) {
  VersionNode node;
  size_t end = at + U16(b, at);
  uint16_t valueLength = U16(b, at + 2);
  node.type = U16(b, at + 4);
  size_t p = at + 6;
  for (; U16(b, p); p += 2) node.key += U16(b, p);
  p = Align4(p + 2);
  // Text values count 16-bit characters, binary values bytes.
  size_t valueBytes = node.type == 1 ? 2u * valueLength : valueLength;
  node.value = b.substr(p, valueBytes);
  p = Align4(p + valueBytes);
  while (p < end) {
    node.children.push_back(ParseVersionNode(b, p));
    // Each child's own length, aligned to 4, gives where the next child starts.
    p = Align4(p + U16(b, p));
  }
  return node;
}

// Reads 16-bit characters up to the first zero, since text values may carry their terminator in
// the value bytes.
std::u16string TextValue(const VersionNode& node) {
  std::u16string text;
  for (size_t i = 0; i + 1 < node.value.size(); i += 2) {
    char16_t c = U16(node.value, i);
    if (c == 0) break;
    text += c;
  }
  return text;
}

TEST_F(StubResources, VersionRecordNamesTheProductAndVersion) {
  std::string data = reader_->Find(kVersionType, u"", 1);
  ASSERT_FALSE(data.empty()) << "no RT_VERSION resource 1";
  VersionNode root = ParseVersionNode(data, 0);
  EXPECT_TRUE(root.key == u"VS_VERSION_INFO");
  ASSERT_EQ(root.value.size(), 52u) << "VS_FIXEDFILEINFO";
  const std::string& fixed = root.value;
  // The signature every fixed version record starts with.
  EXPECT_EQ(U32(fixed, 0), 0xFEEF04BDu);
  // The high word holds the major version and the low word the minor, so 0x00020000 with a zero
  // low part reads as 2.0.0.0.
  EXPECT_EQ(U32(fixed, 8), 0x00020000u) << "file version 2.0";
  EXPECT_EQ(U32(fixed, 12), 0u);
  EXPECT_EQ(U32(fixed, 16), 0x00020000u) << "product version 2.0";
  EXPECT_EQ(U32(fixed, 20), 0u);
  EXPECT_EQ(U32(fixed, 28), 0u) << "no debug, pre-release or patched flags";
  EXPECT_EQ(U32(fixed, 32), 0x40004u) << "VOS_NT_WINDOWS32";
  EXPECT_EQ(U32(fixed, 36), 1u) << "VFT_APP";

  std::map<std::u16string, std::u16string> strings;
  std::u16string table;
  uint32_t translation = 0;
  for (const VersionNode& child : root.children) {
    if (child.key == u"StringFileInfo") {
      ASSERT_EQ(child.children.size(), 1u);
      table = child.children[0].key;
      for (const VersionNode& value : child.children[0].children) {
        EXPECT_EQ(value.type, 1) << "a text value";
        strings[value.key] = TextValue(value);
      }
    } else if (child.key == u"VarFileInfo") {
      ASSERT_EQ(child.children.size(), 1u);
      EXPECT_TRUE(child.children[0].key == u"Translation");
      // The translation value holds the language in its low word and the code page in its high
      // word, so 0x0409 and 0x04B0 read as 0x04B00409.
      translation = U32(child.children[0].value, 0);
    }
  }
  // US English, Unicode texts; the table's key and the translation agree.
  EXPECT_TRUE(table == u"040904B0");
  // 0x04B0 is code page 1200, Unicode; the table key writes the same language and code page,
  // language first, as hex text.
  EXPECT_EQ(translation, 0x04B00409u);
  EXPECT_TRUE(strings[u"ProductName"] == u"Quillpack SFX");
  EXPECT_TRUE(strings[u"ProductVersion"] == u"2.0");
  EXPECT_TRUE(strings[u"FileVersion"] == u"2.0");
  EXPECT_TRUE(strings[u"FileDescription"] == u"Self-extracting ZIP archive");
}

}  // namespace
