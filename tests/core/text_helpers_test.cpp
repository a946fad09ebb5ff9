// HTML encoding, digit filtering, key stretching, bits and e-mail shapes.
#include <gtest/gtest.h>

#include "core/text_helpers.hpp"

using namespace vexlan256;

TEST(HtmlEncode, Cases) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"", u""},
      {u"<b>", u"&lt;b&gt;"},
      {u"a & b", u"a &amp; b"},
      {u"\r\n", u"&#13;&#10;"},
      {u"\t\"", u"&#9;&quot;"},
      {u"caf\u00e9 \u20ac", u"caf&#233; &#128;"},
      {u"x\u00c2\u00a0", u"x "},                   // UTF-8 no-break space read as Windows-1252
      {u"\u00a0", u"&#160;"},                      // a real no-break space is kept as its code
      {u"&amp;", u"&amp;amp;"},                    // each ampersand encoded exactly once
      {u"\u0141\U0001F600", u"\u0141\U0001F600"},  // outside the code page: left alone
      {u"\x7f~", u"\x7f~"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEncode(c.in), c.out) << ToUtf8(c.in);
}

TEST(TextHelpers, DigitsKeyAndBits) {
  EXPECT_EQ(DigitsOnly(u"4111 1111-1111 1111"), u"4111111111111111");
  EXPECT_EQ(DigitsOnly(u"abc"), u"");
  EXPECT_EQ(RepeatKey(u"123456", u"abc").size(), 9u);
  EXPECT_EQ(RepeatKey(u"12345", u"abc"), u"abcabc");
  EXPECT_EQ(RepeatKey(u"", u"abc"), u"abc");
  EXPECT_TRUE(HasBit(6, 2));
  EXPECT_FALSE(HasBit(6, 1));
  EXPECT_TRUE(HasBit(-1, 16384));
}

TEST(TextHelpers, EmailShapes) {
  struct Case {
    const char16_t* in;
    bool ok;
  } cases[] = {
      {u"a@b.com", true}, {u"", false},        {u"@b.com", false},   {u"ab.com", false},
      {u"a@bcom", false}, {u"a@b.c", false},   {u"a@b.info", false}, {u"a@b.co", true},
      {u"a.b@c", false},  {u"a@b.c.uk", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidEmail(c.in), c.ok) << ToUtf8(c.in);
}
