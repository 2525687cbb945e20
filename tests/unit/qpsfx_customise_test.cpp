// qpsfx create and wrap with a distributor's icon, version information and
// title: what the options give is read back by readers of our own making
// neither (python's pefile, icoutils' wrestool), and the file stays a ZIP
// archive that every reader and qpsfx itself accept.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/support/qpsfx_run.h"
#include "tests/unit/support/sfx_builder.h"

#ifdef QP_QPSFX

namespace {

// Little-endian, as the icon and bitmap formats store their numbers.
void Put16(std::string& bytes, uint32_t value) {
  bytes += static_cast<char>(value);
  bytes += static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// Big-endian, as PNG stores its numbers.
void Put32Big(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
}

// A PNG chunk is the data's length, then type and data, then a CRC-32 over type and data but not
// the length.
void PngChunk(std::string& png, const std::string& type, const std::string& data) {
  Put32Big(png, static_cast<uint32_t>(data.size()));
  std::string typed = type + data;
  png += typed;
  Put32Big(png, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// A square PNG image of one colour, 8-bit RGBA.
std::string PngImage(uint32_t size, uint32_t rgba) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32Big(header, size);
  Put32Big(header, size);
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  PngChunk(png, "IHDR", header);
  std::string rows;
  for (uint32_t y = 0; y < size; ++y) {
    rows += '\0';  // no filter
    for (uint32_t x = 0; x < size; ++x) Put32Big(rows, rgba);
  }
  // zlib's compress writes a zlib stream, which is what IDAT holds. The buffer is sized by
  // compressBound and then trimmed to the length written.
  uLongf length = compressBound(rows.size());
  std::string packed(length, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &length,
           reinterpret_cast<const Bytef*>(rows.data()), rows.size());
  packed.resize(length);
  PngChunk(png, "IDAT", packed);
  PngChunk(png, "IEND", "");
  return png;
}

// A square 32-bit bitmap image as icon files hold it: the header with twice the
// height (colour and mask), the pixels bottom up, the AND mask.
std::string BitmapImage(uint32_t size, uint32_t bgra) {
  std::string image;
  // The 40-byte header is size, width, height, planes and bit count (4 + 4 + 4 + 2 + 2), then 24
  // zero bytes for its remaining fields.
  Put32(image, 40);
  Put32(image, size);
  Put32(image, size * 2);
  Put16(image, 1);
  Put16(image, 32);
  image.append(24, '\0');
  for (uint32_t i = 0; i < size * size; ++i) Put32(image, bgra);
  // The mask has 1 bit per pixel in rows padded to 4 bytes: 16 pixels take 4 bytes a row (64 in
  // all), and 48 take 8 bytes a row (384 in all).
  image.append(size * ((size + 31) / 32 * 4), '\0');
  return image;
}

// An icon file of the images, in their order.
std::string IconFile(const std::vector<std::pair<uint32_t, std::string>>& images) {
  std::string file;
  // Reserved 0, type 1 for an icon, then the image count.
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<uint32_t>(images.size()));
  // Image data begins after the 6-byte header and one 16-byte entry per image, so four images
  // start at offset 70.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const auto& image : images) {
    // Width and height are single bytes, so 256 is written as 0.
    file += static_cast<char>(image.first == 256 ? 0 : image.first);
    file += static_cast<char>(image.first == 256 ? 0 : image.first);
    file += '\0';
    file += '\0';
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(image.second.size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(image.second.size());
  }
  // Data is appended in entry order, which keeps each entry's offset true.
  for (const auto& image : images) file += image.second;
  return file;
}

// What pefile reads from the file: whether its checksum holds, the fixed
// versions, the version strings and the strings of the string table.
std::string PefileView(const std::string& file) {
  // Prints the checksum verdict, both fixed versions split into four 16-bit parts, each
  // StringTable entry, and the strings found under the resource directories.
  RunResult result = Shell(
      "/usr/bin/python3 -c 'import sys, pefile\n"
      "pe = pefile.PE(sys.argv[1])\n"
      "print(\"checksum\", pe.verify_checksum())\n"
      "f = pe.VS_FIXEDFILEINFO[0]\n"
      "v = lambda ms, ls: \"%d.%d.%d.%d\" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)\n"
      "print(\"file\", v(f.FileVersionMS, f.FileVersionLS), \"product\", "
      "v(f.ProductVersionMS, f.ProductVersionLS))\n"
      "for info in pe.FileInfo[0]:\n"
      "  for table in getattr(info, \"StringTable\", []):\n"
      "    for k, v in table.entries.items(): print(k.decode(), \"=\", v.decode())\n"
      "for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
      "  for n in t.directory.entries:\n"
      "    strings = getattr(n.directory, \"strings\", {})\n"
      "    for i, s in sorted(strings.items()): print(\"string\", i, s)\n"
      "' " +
      Quote(file));
  // A failed run returns a prefixed message, so the caller's comparison fails and shows pefile's
  // output.
  return result.status == 0 ? result.output : "pefile failed: " + result.output;
}

// What an uncustomised file shows. The icon-only and title-only cases expect exactly this.
const char kStockVersion[] =
    "file 2.0.0.0 product 2.0.0.0\n"
    "FileDescription = Self-extracting ZIP archive\n"
    "FileVersion = 2.0\n"
    "ProductName = Quillpack SFX\n"
    "ProductVersion = 2.0\n";

class Customise : public ::testing::Test {
 protected:
  // src gets two files, the 2 entries info reports, and the icon holds 16, 32 and 48 pixel bitmaps
  // and a 256-pixel PNG, in that order.
  void SetUp() override {
    std::filesystem::create_directories(dir / "src");
    WriteBytes(dir / "src/readme.txt", TextLikeBytes(20000, 1));
    WriteBytes(dir / "src/setup.bin", RandomBytes(3000, 2));
    icon = IconFile({{16, BitmapImage(16, 0xFF0000FF)},
                     {32, BitmapImage(32, 0xFF00FF00)},
                     {48, BitmapImage(48, 0xFFFF0000)},
                     {256, PngImage(256, 0x3366CCFF)}});
    WriteBytes(dir / "app.ico", icon);
  }

  // create with the options; the file made, or empty when qpsfx refused.
  RunResult Create(const std::string& options, const std::string& output) {
    // The options go before ".", the single path, so the packed names are relative to src.
    return Shell(Qpsfx() + " create -q -o " + Quote(output) + " -C " + Quote(dir / "src") + " " +
                 options + " .");
  }

  TempDir dir;
  std::string icon;
};

// Each customisation read back by pefile and wrestool; the archive untouched
// and found by every ZIP reader and by the stub's own walk.
TEST_F(Customise, WhatIsGivenIsWhatReadersSee) {
  const std::string png256 = IconFile({{256, PngImage(256, 0x11223344)}});
  WriteBytes(dir / "png.ico", png256);
  struct Case {
    const char* what;
    std::string options;
    std::string version;  // the pefile lines from "file" to the strings
    std::string strings;  // the string table
    std::string icon;     // the icon file wrestool rebuilds; empty: the stock icon
  };
  const Case cases[] = {
      {"icon only", "--icon " + Quote(dir / "app.ico"), kStockVersion, "", icon},
      {"a 256x256 PNG icon", "--icon " + Quote(dir / "png.ico"), kStockVersion, "", png256},
      {"version only",
       "--version-info CompanyName='Foo Ltd.' --version-info FileVersion=3.1.4.1 "
       "--version-info 'ProductName=Foo Setup' --version-info 'LegalCopyright=\xC2\xA9 2026 Foo' "
       "--version-info Comments=",
       "file 3.1.4.1 product 2.0.0.0\n"
       "FileDescription = Self-extracting ZIP archive\n"
       "FileVersion = 3.1.4.1\n"
       "ProductName = Foo Setup\n"
       "ProductVersion = 2.0\n"
       "CompanyName = Foo Ltd.\n"
       "LegalCopyright = \xC2\xA9 2026 Foo\n"
       "Comments = \n",
       "", ""},
      {"a version with two numbers", "--version-info ProductVersion=3.1",
       "file 2.0.0.0 product 3.1.0.0\n"
       "FileDescription = Self-extracting ZIP archive\n"
       "FileVersion = 2.0\n"
       "ProductName = Quillpack SFX\n"
       "ProductVersion = 3.1\n",
       "", ""},
      {"title only", "--title 'Foo Setup 3.1'", kStockVersion, "string 1 Foo Setup 3.1\n", ""},
      {"all three",
       "--icon " + Quote(dir / "app.ico") +
           " --version-info FileVersion=3.1 --title 'Caf\xC3\xA9 Setup' --admin",
       "file 3.1.0.0 product 2.0.0.0\n"
       "FileDescription = Self-extracting ZIP archive\n"
       "FileVersion = 3.1\n"
       "ProductName = Quillpack SFX\n"
       "ProductVersion = 2.0\n",
       "string 1 Caf\xC3\xA9 Setup\n", icon},
  };
  std::string stockIcon;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sfx = dir / "custom.exe";
    RunResult made = Create(c.options, sfx);
    ASSERT_EQ(made.status, 0) << made.output;
    // "checksum True" requires the PE checksum to be recomputed after each customisation.
    EXPECT_EQ(PefileView(sfx), "checksum True\n" + c.version + c.strings);

    RunResult extracted =
        Shell("wrestool -x -t 14 -n QUILLPACK -o " + Quote(dir / "out.ico") + " " + Quote(sfx));
    EXPECT_EQ(extracted.status, 0) << extracted.output;
    // wrestool rebuilds the icon file and leaves a few bytes of its own behind it.
    std::string expected =
        c.icon.empty() ? ReadBytes(QP_SOURCE_DIR "/resources/quillpack.ico") : c.icon;
    EXPECT_EQ(ReadBytes(dir / "out.ico").substr(0, expected.size()), expected);

    EXPECT_EQ(ZipReadersObject(sfx), "");
    RunResult tested = Shell(Qpsfx() + " test -q " + Quote(sfx));
    EXPECT_EQ(tested.status, 0) << tested.output;
    RunResult info = Shell(Qpsfx() + " info " + Quote(sfx));
    // The stub's walk still finds both files behind the customised image.
    EXPECT_NE(info.output.find("\n2 entries"), std::string::npos) << info.output;
  }
}

TEST_F(Customise, InfoShowsTheIconSizesVersionAndTitle) {
  std::string sfx = dir / "custom.exe";
  RunResult made = Create("--icon " + Quote(dir / "app.ico") +
                              " --version-info 'FileVersion=3.1' --version-info "
                              "'CompanyName=Foo Ltd.' --title 'Foo Setup' --admin",
                          sfx);
  ASSERT_EQ(made.status, 0) << made.output;
  RunResult info = Shell(Qpsfx() + " info -q " + Quote(sfx));
  // Compares everything printed before the configuration block's section.
  EXPECT_EQ(info.output.substr(0, info.output.find("configuration block")),
            "execution level: requireAdministrator\n"
            "icon: 16x16 32-bit, 32x32 32-bit, 48x48 32-bit, 256x256 PNG\n"
            "title: \"Foo Setup\"\n"
            "version information: file 3.1.0.0, product 2.0.0.0\n"
            "  FileDescription    \"Self-extracting ZIP archive\"\n"
            "  FileVersion        \"3.1\"\n"
            "  ProductName        \"Quillpack SFX\"\n"
            "  ProductVersion     \"2.0\"\n"
            "  CompanyName        \"Foo Ltd.\"\n");

  made = Create("", sfx);
  ASSERT_EQ(made.status, 0) << made.output;
  info = Shell(Qpsfx() + " info -q " + Quote(sfx));
  // Without options, info shows the stock manifest level, the stock 32x32 4-bit icon and the stock
  // caption.
  EXPECT_EQ(info.output.substr(0, info.output.find("version information")),
            "execution level: asInvoker\n"
            "icon: 32x32 4-bit\n"
            "title: \"Quillpack 2.0 SFX\" (the stock caption)\n");
}

// The block and the archive follow the longer image; wrap and the reading
// commands agree on where.
TEST_F(Customise, BlockAndArchiveFollowTheLongerImage) {
  std::string sfx = dir / "custom.exe";
  RunResult made = Create("--icon " + Quote(dir / "app.ico") + " --intro Hello", sfx);
  ASSERT_EQ(made.status, 0) << made.output;
  std::string bytes = ReadBytes(sfx);
  RunResult end = Shell(
      "/usr/bin/python3 -c 'import sys, pefile\n"
      "pe = pefile.PE(sys.argv[1])\n"
      "print(max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections))' " +
      Quote(sfx));
  // The image ends where the section whose raw data reaches furthest ends.
  size_t imageEnd = std::stoul(end.output);
  // The icon makes the image longer than the stock one, so the block moves past 0x7C00.
  EXPECT_GT(imageEnd, static_cast<size_t>(0x7C00));
  // The block begins with "@QP" right at the image's end, with no gap.
  EXPECT_EQ(bytes.substr(imageEnd, 3), "@QP");
  RunResult info = Shell(Qpsfx() + " info " + Quote(sfx));
  char base[32];
  // The archive starts 0x100 bytes after the block's start: an image ending at 0x9000 would give
  // 0x9100.
  snprintf(base, sizeof base, "archiveBase: 0x%zX", imageEnd + 0x100);
  EXPECT_NE(info.output.find(base), std::string::npos) << info.output;
  RunResult extracted = ExtractSfx(sfx, dir / "out");
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(ReadTree(dir / "out"), ReadTree(dir / "src"));

  // wrap of the customised SFX file, customised anew: its block is found behind
  // the longer image and kept.
  std::string wrapped = dir / "wrapped.exe";
  RunResult wrap =
      Shell(Qpsfx() + " wrap -q -o " + Quote(wrapped) + " --title Again " + Quote(sfx));
  ASSERT_EQ(wrap.status, 0) << wrap.output;
  info = Shell(Qpsfx() + " info -q " + Quote(wrapped));
  EXPECT_NE(info.output.find("title: \"Again\""), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("intro text         \"Hello\""), std::string::npos) << info.output;
  EXPECT_EQ(ZipReadersObject(wrapped), "");
  extracted = ExtractSfx(wrapped, dir / "out2");
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(ReadTree(dir / "out2"), ReadTree(dir / "src"));
}

// A signature over a customised file covers the archive behind the longer image.
TEST_F(Customise, SignedFileVerifiesAndAChangedArchiveByteBreaksIt) {
  if (!HaveProgram("osslsigncode") || !HaveProgram("openssl")) {
    // Without these tools the test is skipped, not failed.
    GTEST_SKIP() << "osslsigncode or openssl is missing (scripts/bootstrap installs them)";
  }
  std::string made = dir / "custom.exe";
  ASSERT_EQ(Create("--icon " + Quote(dir / "app.ico") + " --title Signed", made).status, 0);
  // A self-signed certificate with the code-signing usage, valid for two days, which verify then
  // takes as its own CA.
  ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Quillpack test' "
                  "-addext extendedKeyUsage=codeSigning -keyout " +
                  Quote(dir / "key.pem") + " -out " + Quote(dir / "cert.pem"))
                .status,
            0);
  std::string signedFile = dir / "signed.exe";
  RunResult sign =
      Shell("osslsigncode sign -h sha256 -certs " + Quote(dir / "cert.pem") + " -key " +
            Quote(dir / "key.pem") + " -in " + Quote(made) + " -out " + Quote(signedFile));
  ASSERT_EQ(sign.status, 0) << sign.output;
  std::string verify = "osslsigncode verify -CAfile " + Quote(dir / "cert.pem") + " -in ";
  RunResult verified = Shell(verify + Quote(signedFile));
  EXPECT_EQ(verified.status, 0) << verified.output;
  EXPECT_EQ(ZipReadersObject(signedFile), "");

  std::string bytes = ReadBytes(signedFile);
  size_t entry = bytes.find(std::string("PK\x03\x04", 4));
  // The first local header must lie past 0x7C00, behind the image, so the flipped byte is inside
  // the appended archive.
  ASSERT_GT(entry, static_cast<size_t>(0x7C00));
  // Offset 40 lies past the local header's 30 fixed bytes.
  bytes[entry + 40] ^= 1;
  WriteBytes(dir / "tampered.exe", bytes);
  // Verification must now fail, showing that the signature covers the archive behind the image.
  EXPECT_NE(Shell(verify + Quote(dir / "tampered.exe")).status, 0);
}

TEST_F(Customise, SameInputsGiveTheSameBytes) {
  // Every input is fixed, entry times included, so two packs must give identical bytes.
  std::string options = "--mtime 2026-01-01 --icon " + Quote(dir / "app.ico") +
                        " --version-info FileVersion=1.2 --title Same";
  ASSERT_EQ(Create(options, dir / "one.exe").status, 0);
  ASSERT_EQ(Create(options, dir / "two.exe").status, 0);
  EXPECT_EQ(ReadBytes(dir / "one.exe"), ReadBytes(dir / "two.exe"));
}

TEST_F(Customise, RefusedWithTheReason) {
  WriteBytes(dir / "not.ico", "GIF89a, not an icon");
  // Keeps the directory (6 + 4 × 16 = 70 bytes) plus 100 bytes, while the first image, a 16x16
  // bitmap, takes 40 + 1024 + 64 = 1128 bytes, so image 1 runs past the end of the file.
  std::string cut = icon.substr(0, 6 + 16 * 4 + 100);
  WriteBytes(dir / "cut.ico", cut);
  // Pixels whose bytes are a ZIP local header's signature.
  WriteBytes(dir / "zip.ico", IconFile({{16, BitmapImage(16, kLocalHeaderSignature)}}));
  const struct {
    std::string options, reason;
  } cases[] = {
      {"--version-info Colour=blue", "--version-info Colour=blue: give KEY=VALUE with a KEY of "},
      {"--version-info CompanyName", "give KEY=VALUE"},
      {"--version-info FileVersion=1.2.3.4.5", "give one to four numbers from 0 to 65535"},
      {"--version-info FileVersion=70000", "give one to four numbers"},
      {"--version-info ProductVersion=3.x", "give one to four numbers"},
      {"--version-info FileVersion=", "give one to four numbers"},
      {"--icon " + Quote(dir / "not.ico"), "is no icon file (.ico)"},
      {"--icon " + Quote(dir / "cut.ico"), "image 1 is not a PNG or bitmap image within the file"},
      {"--icon " + Quote(dir / "missing.ico"), "cannot read"},
      {"--icon " + Quote(dir / "zip.ico"),
       "would hold the bytes 50 4B 03 04 of a ZIP local header"},
      {"--title " + std::string(128, 'x'), "--title must hold 1 to 127 characters"},
      {"--title ''", "--title must hold 1 to 127 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    RunResult made = Create(c.options, dir / "refused.exe");
    // Each refusal exits with status 2, gives its reason and leaves no file.
    EXPECT_EQ(made.status, 2) << made.output;
    EXPECT_NE(made.output.find(c.reason), std::string::npos) << made.output;
    EXPECT_FALSE(FileExists(dir / "refused.exe"));
  }
}

}  // namespace

#endif
