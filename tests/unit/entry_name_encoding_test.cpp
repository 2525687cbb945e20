// Entry names: the strict UTF-8 decoder, the Unicode Path record, the conversion
// into the process code page (an ANSI code page, or UTF-8 where Windows takes
// it, with the system code page for names not marked as UTF-8), and the name
// check on characters.
#include "archive/entry_name_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/entry_name_check.h"
#include "integrity/crc32.h"
#include "platform/code_page.h"
#include "platform/memory.h"
#include "tests/unit/support/sfx_builder.h"

namespace {

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

std::u16string Decode(const std::string& utf8, int32_t capacity = 64) {
  std::vector<uint16_t> wide(capacity);
  int32_t units =
      Utf16FromUtf8(Bytes(utf8), static_cast<int32_t>(utf8.size()), wide.data(), capacity);
  if (units < 0) return u"<invalid>";
  return std::u16string(wide.begin(), wide.begin() + units);
}

TEST(Utf16FromUtf8, DecodesEveryLengthOfSequence) {
  EXPECT_TRUE(Decode("a/b.txt") == u"a/b.txt");
  EXPECT_TRUE(Decode("na\xC3\xAFve") == u"na\u00EFve");
  EXPECT_TRUE(Decode("\xE6\x97\xA5\xE6\x9C\xAC") == u"\u65E5\u672C");
  EXPECT_TRUE(Decode("\xEF\xBC\x8E\xEF\xBC\x8F") == u"\uFF0E\uFF0F");
  EXPECT_TRUE(Decode("\xF0\x9F\x98\x80") == u"\U0001F600") << "a surrogate pair";
  EXPECT_TRUE(Decode("\xF4\x8F\xBF\xBF") == u"\U0010FFFF");
  EXPECT_TRUE(Decode("") == u"");
}

TEST(Utf16FromUtf8, RefusesWhatIsNotUtf8) {
  // Overlong forms would let "." or "/" hide in other bytes; surrogates and
  // values past U+10FFFF have no UTF-16 form of their own.
  const char* invalid[] = {
      "\xC0\xAE",
      "\xC1\xBF",
      "\xE0\x80\xAE",
      "\xF0\x80\x80\xAF",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\x80",
      "a\xC3",
      "\xE6\x97",
      "\xE6\x97\x41",
      "\xC3\xC3\xAF",
      "caf\xE9.txt",
      "\xF0\x9F\x98",
  };
  for (const char* text : invalid) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_TRUE(Decode(text) == u"<invalid>");
  }
}

TEST(Utf16FromUtf8, RefusesWhatDoesNotFitTheCapacity) {
  EXPECT_TRUE(Decode("abc", 3) == u"abc");
  EXPECT_TRUE(Decode("abcd", 3) == u"<invalid>");
  EXPECT_TRUE(Decode("ab\xF0\x9F\x98\x80", 3) == u"<invalid>") << "half a surrogate pair";
}

// The host's code page 1252, as Windows maps it without best fit.
TEST(AnsiFromUtf16, HostCodePageIs1252WithoutBestFit) {
  struct Case {
    std::u16string text;
    std::string ansi;  // empty: refused
  } cases[] = {
      {u"Caf\u00E9/na\u00EFve.txt", "Caf\xE9/na\xEFve.txt"},
      {u"\u20AC \u0178 \u2122 \u00FF \u00A0", "\x80 \x9F \x99 \xFF \xA0"},
      {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
      {u"\u0080", ""},  // a C1 control the code page gives another byte
      {u"\u65E5\u672C", ""},
      {u"\uFF0E\uFF0E\uFF0Fx", ""},  // full-width ". . /" never become "../"
      {u"\u2215x", ""},              // division slash
      {u"\u0100", ""},               // best fit would give 'A'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ansi));
    char ansi[32];
    int32_t written = AnsiFromUtf16(1252, reinterpret_cast<const uint16_t*>(c.text.data()),
                                    static_cast<int32_t>(c.text.size()), ansi, sizeof ansi, false);
    if (c.ansi.empty()) {
      EXPECT_EQ(written, -1);
    } else {
      EXPECT_EQ(std::string(ansi, written > 0 ? written : 0), c.ansi);
    }
  }
}

// With replace, a character the code page lacks becomes '?' (the intro text).
TEST(AnsiFromUtf16, ReplacesWhatTheCodePageLacksWhenAsked) {
  struct Case {
    int32_t codePage;
    std::u16string text;
    std::string ansi;
  } cases[] = {
      {1252, u"Caf\u00E9 \u03A9 \u65E5", "Caf\xE9 ? ?"},
      {1251, u"\u041C\u0438\u0440 \u00E9", "\xCC\xE8\xF0 ?"},
      {932, u"\u65E5\u672C \u03A9 \U0001F600", "\x93\xFA\x96\x7B \x83\xB6 ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    char ansi[32];
    int32_t written = AnsiFromUtf16(c.codePage, reinterpret_cast<const uint16_t*>(c.text.data()),
                                    static_cast<int32_t>(c.text.size()), ansi, sizeof ansi, true);
    EXPECT_EQ(std::string(ansi, written > 0 ? written : 0), c.ansi);
  }
}

class EntryNameTest : public ::testing::Test {
 protected:
  void SetUp() override { StartCrcTable(); }
  void TearDown() override { EndCrcTable(); }
  // The name the walk goes on with: the converted one, else the raw one.
  static std::string Convert(uint16_t flags, const std::string& raw, const std::string& extra,
                             NameConversion expected) {
    char ansi[259] = "untouched";
    NameConversion conversion =
        ConvertEntryName(flags, Bytes(raw), static_cast<int32_t>(raw.size()), Bytes(extra),
                         static_cast<int32_t>(extra.size()), ansi, 258);
    EXPECT_EQ(conversion, expected);
    if (conversion == kNameRaw) {
      EXPECT_STREQ(ansi, "untouched");
    }
    return ansi;
  }
};

TEST_F(EntryNameTest, Bit11MarksTheRawNameAsUtf8) {
  EXPECT_EQ(Convert(kUtf8NameFlag, "Caf\xC3\xA9/na\xC3\xAFve.txt", "", kNameConverted),
            "Caf\xE9/na\xEFve.txt");
  EXPECT_EQ(Convert(kUtf8NameFlag, "plain.txt", "", kNameConverted), "plain.txt");
  // Cut at the first zero byte, as raw names are.
  EXPECT_EQ(Convert(kUtf8NameFlag, std::string("a\xC3\xA9\0\xFF", 5), "", kNameConverted), "a\xE9");
  Convert(kUtf8NameFlag, "\xE6\x97\xA5\xE6\x9C\xAC.txt", "", kNameUnconvertible);
  Convert(kUtf8NameFlag, "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8Fx", "", kNameUnconvertible);
  Convert(kUtf8NameFlag, "caf\xE9.txt", "", kNameUnconvertible);
  // An empty name says nothing: the raw name (empty too) stands, and the walk
  // refuses it as it refuses every empty name.
  Convert(kUtf8NameFlag, "", "", kNameRaw);
  // Without bit 11 the same bytes are the name as they stand.
  Convert(0, "Caf\xC3\xA9.txt", "", kNameRaw);
}

TEST_F(EntryNameTest, UnicodePathRecordGivesTheNameWhenItMatchesTheRawName) {
  std::string raw = "na\x8Bve.txt";  // as a DOS code page has it
  std::string utf8 = "na\xC3\xAFve.txt";
  std::string timestamps = ExtraRecord(0x5455, std::string(5, '\x01'));
  EXPECT_EQ(Convert(0, raw, UnicodePathRecord(raw, utf8), kNameConverted), "na\xEFve.txt");
  EXPECT_EQ(Convert(0, raw, timestamps + UnicodePathRecord(raw, utf8) + timestamps, kNameConverted),
            "na\xEFve.txt");
  // Bit 11 wins over a record: the raw name is UTF-8 already.
  EXPECT_EQ(Convert(kUtf8NameFlag, "x.txt", UnicodePathRecord("x.txt", utf8), kNameConverted),
            "x.txt");

  struct Ignored {
    const char* why;
    std::string extra;
  } ignored[] = {
      {"written for another name", UnicodePathRecord("other.txt", utf8)},
      {"a version this reader does not know", UnicodePathRecord(raw, utf8, 2)},
      {"an empty name", UnicodePathRecord(raw, "")},
      {"too short for version and CRC", ExtraRecord(kUnicodePathRecordId, "\x01\x02")},
      {"runs past the extra field", UnicodePathRecord(raw, utf8).substr(0, 12)},
      {"behind a record that runs past the field",
       ExtraRecord(0x5455, "").substr(0, 2) + "\x40\x00" + UnicodePathRecord(raw, utf8)},
      {"another record's id", ExtraRecord(0x6375, UnicodePathRecord(raw, utf8).substr(4))},
  };
  for (const Ignored& c : ignored) {
    SCOPED_TRACE(c.why);
    Convert(0, raw, c.extra, kNameRaw);
  }
  // A matching record whose name is not valid UTF-8, or that the code page cannot
  // hold, makes the entry unextractable rather than falling back to the raw name.
  Convert(0, raw, UnicodePathRecord(raw, "na\xEFve.txt"), kNameUnconvertible);
  Convert(0, raw, UnicodePathRecord(raw, "\xE6\x97\xA5.txt"), kNameUnconvertible);
}

// Where Windows takes UTF-8, a name marked as UTF-8 stands as it is (after the
// strict check), and a name not marked keeps the meaning it had: text of the
// system's own ANSI code page, converted into UTF-8.
TEST_F(EntryNameTest, OnAUtf8ProcessUnmarkedNamesAreReadInTheSystemCodePage) {
  struct Case {
    int32_t systemCodePage;
    uint16_t flags;
    std::string raw;
    std::string name;  // empty: unconvertible
  } cases[] = {
      {1252, 0, "Caf\xE9/na\xEFve.txt", "Caf\xC3\xA9/na\xC3\xAFve.txt"},
      {1252, 0, "\x80\x81.txt", "\xE2\x82\xAC\xC2\x81.txt"},
      {1251, 0, "\xCF\xF0\xE8\xE2\xE5\xF2.txt",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"},
      // The second byte of a Shift JIS character may be '\\' or '|'.
      {932, 0, "\x95\x5C/x.txt", "\xE8\xA1\xA8/x.txt"},
      {932, 0, "\x83\x7C.txt", "\xE3\x83\x9D.txt"},
      {932, 0, "\x81.txt", ""},  // a lead byte without its second byte
      {1251, kUtf8NameFlag, "\xCE\xA9mega.txt", "\xCE\xA9mega.txt"},
      {932, kUtf8NameFlag, "\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80.txt"},
      {1252, kUtf8NameFlag, "caf\xE9.txt", ""},
      // Longer than the name buffer once converted: cut, it would name another file.
      {1252, 0, std::string(200, '\xE9'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raw) + " in " + std::to_string(c.systemCodePage));
    ScopedCodePages codePages(kUtf8CodePage, c.systemCodePage);
    if (c.name.empty()) {
      Convert(c.flags, c.raw, "", kNameUnconvertible);
    } else {
      EXPECT_EQ(Convert(c.flags, c.raw, "", kNameConverted), c.name);
    }
  }
  // Where the process code page is the system's, the raw name stands.
  ScopedCodePages codePages(932, 932);
  Convert(0, "\x95\x5C/x.txt", "", kNameRaw);
}

// The name check reads characters of the process code page: a superscript digit
// makes a port name in every code page that has one, a second byte is never a
// separator or a '|', and what is no character at all is refused.
TEST(EntryNameCheck, WorksOnCharactersOfTheProcessCodePage) {
  struct Case {
    int32_t codePage;
    std::string name;
    bool safe;
  } cases[] = {
      {1252, "COM\xB9", false},
      {kUtf8CodePage, "COM\xC2\xB9", false},
      {kUtf8CodePage, "dir/lpt\xC2\xB3.txt", false},
      {1251, "COM\xB9", true},            // "COM" and the numero sign
      {kUtf8CodePage, "COM\xB9", false},  // not UTF-8
      // Full-width letters, dots and solidus are ordinary characters to Windows.
      {kUtf8CodePage, "\xEF\xBC\xA3\xEF\xBC\xAF\xEF\xBC\xAE", true},
      {kUtf8CodePage, "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8Fx", true},
      {kUtf8CodePage, "\xCE\xA9/../x", false},
      {kUtf8CodePage, "\xE6\x97\xA5:x", false},
      {932, "\x95\x5C/x.txt", true},
      {932, "\x83\x7C.txt", true},
      {1252, "\x83\x7C.txt", false},  // there 0x7C is '|'
      {932, "\x95\x5C..", true},      // no climbing: the dots follow a character
      {1252, "\x95\x5C..", false},    // there the dots are a component of their own
      {932, "\x81", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " in " + std::to_string(c.codePage));
    ScopedCodePages codePages(c.codePage, c.codePage);
    EXPECT_EQ(IsSafeEntryName(c.name.c_str()), c.safe);
  }
}

}  // namespace
