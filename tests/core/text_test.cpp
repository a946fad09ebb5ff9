// UTF-8 edges and the Windows-1252 table.
#include <gtest/gtest.h>

#include "vexlan256/text.hpp"

using namespace vexlan256;

TEST(Text, Utf8RoundTripKeepsLoneSurrogates) {
  const Text samples[] = {u"",           u"plain",           u"caf\u00e9 \u20ac",
                          u"\U0001F600", Text(1, u'\xD800'), Text(u"a") + char16_t(0xDC01) + u"b"};
  for (const auto& s : samples) EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
  EXPECT_EQ(ToUtf8(u"\u20ac"), "\xE2\x82\xAC");
  EXPECT_EQ(FromUtf8("\xFF"
                     "a"),
            u"\uFFFDa");  // invalid byte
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
