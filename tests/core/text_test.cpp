// UTF-8 edges and the Windows-1252 table.
#include <gtest/gtest.h>

#include "vexlan256/text.hpp"

using namespace vexlan256;

// Every UTF-8 written is valid: a lone surrogate (which has no UTF-8 form) becomes
// U+FFFD and the unit after it is kept; it was written as an invalid 3-byte sequence.
TEST(Text, Utf8IsValidAndALoneSurrogateBecomesTheReplacementCharacter) {
  const Text samples[] = {u"", u"plain", u"caf\u00e9 \u20ac", u"\U0001F600 x\U0010FFFF"};
  for (const auto& s : samples) EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
  const struct {
    Text in;
    const char* out;
  } lone[] = {
      {Text(1, u'\xD800'), "\xEF\xBF\xBD"},
      {Text(u"a") + char16_t(0xD800) + u"b",
       "a\xEF\xBF\xBD"
       "b"},  // not joined with the b
      {Text(u"a") + char16_t(0xDC01) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {Text(u"\U0001F600").substr(0, 1) + u"\U0001F600", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto& c : lone) EXPECT_EQ(ToUtf8(c.in), c.out);
  EXPECT_EQ(ToUtf8(u"\u20ac"), "\xE2\x82\xAC");
  EXPECT_EQ(FromUtf8("\xFF"
                     "a"),
            u"\uFFFDa");  // invalid byte
}

// Long ASCII runs are copied in blocks: a character outside ASCII at any place of a
// long text, around and across the block boundaries, converts as it does on its own.
TEST(Text, Utf8NonAsciiAtEveryPlaceOfALongText) {
  struct Piece {
    Text text;
    std::string utf8;
  };
  const Piece pieces[] = {{u"\u007f", "\x7F"},
                          {u"\u0080", "\xC2\x80"},
                          {u"\u00e9", "\xC3\xA9"},
                          {u"\u20ac", "\xE2\x82\xAC"},
                          {u"\U0001D11E", "\xF0\x9D\x84\x9E"},
                          {u"\uFFFD", "\xEF\xBF\xBD"}};
  const std::string ascii = "<input value=\"0123456789\" name=abcdefghijklmnop>";
  for (const Piece& piece : pieces) {
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
      Text text = FromUtf8(ascii.substr(0, at)) + piece.text + FromUtf8(ascii.substr(at));
      std::string utf8 = ascii.substr(0, at) + piece.utf8 + ascii.substr(at);
      EXPECT_EQ(ToUtf8(text), utf8) << at;
      EXPECT_EQ(FromUtf8(utf8), text) << at;
    }
  }
  // An invalid byte inside a long run.
  EXPECT_EQ(FromUtf8(ascii + "\x80" + ascii), FromUtf8(ascii) + u"\uFFFD" + FromUtf8(ascii));
}

TEST(Text, Cp1252CodesBothWays) {
  EXPECT_EQ(Cp1252Code(u'A'), 65);
  EXPECT_EQ(Cp1252Code(u'\u20ac'), 128);
  EXPECT_EQ(Cp1252Code(u'\u2019'), 146);
  EXPECT_EQ(Cp1252Code(u'\u00e9'), 233);
  EXPECT_EQ(Cp1252Code(u'\u0141'), 63);  // not in the code page
  for (int code = 0; code < 256; ++code) EXPECT_EQ(Cp1252Code(Cp1252Char(code)), code) << code;
}

TEST(Text, SmallOperations) {
  EXPECT_EQ(Trim(u"  a b  "), u"a b");
  EXPECT_EQ(ReplaceAll(u"'''", u"''", u"'"), u"''");
  EXPECT_EQ(ReplaceAll(u"a'b", u"'", u"''"), u"a''b");
  EXPECT_TRUE(EqualsNoCase(u"GetDate", u"getdate"));
  EXPECT_EQ(ToLowerAscii(u"\u00c9A"), u"\u00e9a");
}
