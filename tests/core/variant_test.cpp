// Conversions of the boundary value, by the host language's rules.
#include <gtest/gtest.h>

#include "vexlan256/variant.hpp"

using namespace vexlan256;

namespace {

template <class F>
std::int32_t ErrorOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number;
  }
  return 0;
}

TEST(Variant, TextOfEachKind) {
  struct Case {
    Variant v;
    const char16_t* text;
  } cases[] = {
      {Variant(), u""},
      {Variant(true), u"True"},
      {Variant(false), u"False"},
      {Variant(std::int16_t{-12}), u"-12"},
      {Variant(std::int32_t{2147483647}), u"2147483647"},
      {Variant(std::uint8_t{255}), u"255"},
      {Variant(0.1), u"0.1"},
      {Variant(1e20), u"1E+20"},
      {Variant(1.5e-5), u"1.5E-05"},
      {Variant(123456789012345.0), u"123456789012345"},
      {Variant(1.0 / 3), u"0.333333333333333"},
      {Variant(-2.5), u"-2.5"},
      {Variant(u"x"), u"x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToText(), c.text) << ToUtf8(c.text);
}

TEST(Variant, IntegerConversionsRoundHalfToEven) {
  struct Case {
    double in;
    std::int32_t out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (auto c : cases) {
    EXPECT_EQ(Variant(c.in).ToLong(), c.out) << c.in;
    EXPECT_EQ(Variant(c.in).ToInteger(), c.out) << c.in;
  }
  EXPECT_EQ(Variant(u" 2.5 ").ToInteger(), 2);
  EXPECT_EQ(Variant(u"&H1F").ToLong(), 31);
  EXPECT_EQ(Variant(u"1e3").ToLong(), 1000);
  EXPECT_EQ(Variant(true).ToInteger(), -1);
  EXPECT_EQ(Variant().ToLong(), 0);
}

TEST(Variant, FailuresCarryTheHostNumbers) {
  EXPECT_EQ(ErrorOf([] { Variant(u"abc").ToLong(); }), 13);
  EXPECT_EQ(ErrorOf([] { Variant(u"").ToInteger(); }), 13);
  EXPECT_EQ(ErrorOf([] { Variant(32767.5).ToInteger(); }), 6);  // rounds to 32768
  EXPECT_EQ(ErrorOf([] { Variant(std::int32_t{40000}).ToInteger(); }), 6);
  EXPECT_EQ(ErrorOf([] { Variant(-1.0).ToByte(); }), 6);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToText(); }), 94);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToLong(); }), 94);
  EXPECT_EQ(ErrorOf([] { Variant(u"maybe").ToBoolean(); }), 13);
  EXPECT_EQ(ErrorOf([] { Variant(u"31/02/2020").ToDate(); }), 13);
  // A number far outside the date range overflows instead of wrapping.
  EXPECT_EQ(ErrorOf([] { Variant(u"9e124").ToDate(); }), 6);
  EXPECT_EQ(ErrorOf([] { Variant(1e300).ToDate(); }), 6);
}

TEST(Variant, Booleans) {
  EXPECT_TRUE(Variant(u"TRUE").ToBoolean());
  EXPECT_FALSE(Variant(u"false").ToBoolean());
  EXPECT_TRUE(Variant(u"-1").ToBoolean());
  EXPECT_FALSE(Variant(u"0").ToBoolean());
  EXPECT_TRUE(Variant(0.1).ToBoolean());
}

TEST(Variant, DatesUseTheRegionalFormat) {
  double d = DateSerial(2026, 12, 23);
  EXPECT_EQ(d, 46379);
  EXPECT_EQ(DateSerial(1899, 12, 30), 0);
  EXPECT_EQ(Variant::Date(d).ToText(), u"23/12/2026");
  EXPECT_EQ(Variant::Date(d + TimeSerial(14, 5, 0)).ToText(), u"23/12/2026 14:05:00");
  EXPECT_EQ(Variant::Date(TimeSerial(9, 30, 15)).ToText(), u"09:30:15");
  EXPECT_EQ(ShortDateText(d) + u" " + LongTimeText(d), u"23/12/2026 00:00:00");
  EXPECT_EQ(Variant(u"23/12/2026").ToDate(), d);
  EXPECT_EQ(Variant(u"2026-12-23").ToDate(), d);
  EXPECT_EQ(Variant(u"23 Dec 2026").ToDate(), d);
  EXPECT_EQ(Variant(u"23/12/26 14:05").ToDate(), d + TimeSerial(14, 5, 0));
  DateParts p = SplitDate(d);
  EXPECT_EQ(p.weekday, 4);  // a Wednesday
  EXPECT_EQ(SplitDate(-1.25).hour, 6);
}

TEST(Variant, LooseEqualityAsTheHostCompares) {
  EXPECT_TRUE(Variant(false) == Variant(std::int32_t{0}));
  EXPECT_TRUE(Variant(u"0") == Variant(std::int32_t{0}));
  EXPECT_FALSE(Variant(u"abc") == Variant(std::int32_t{0}));
  EXPECT_FALSE(Variant::Null() == Variant::Null());
  EXPECT_TRUE(Variant(u"a") == Variant(u"a"));
  EXPECT_FALSE(Variant(u"a") == Variant(u"A"));
}

}  // namespace
