// Card number check: published test numbers of each scheme, each failure flag, the
// order of the result texts and the expiry rules.
#include <gtest/gtest.h>

#include "utilities/cccheck.hpp"
#include "vexlan256/cccheck.hpp"

namespace vexlan256 {
namespace {

using utilities::CheckCard;

// Today is fixed at June 2026 in these tests.
Text Check(TextView number, TextView type, TextView month = u"12", TextView year = u"2030") {
  return CheckCard(number, type, month, year, 2026, 6);
}

struct Card {
  const char16_t* type;
  const char16_t* number;
};

TEST(CardCheck, PublishedTestNumbersPass) {
  const Card cards[] = {
      {u"V", u"4111111111111111"},     {u"V", u"4012888888881881"},
      {u"V", u"4222222222222"},        {u"M", u"5555555555554444"},
      {u"M", u"5105105105105100"},     {u"A", u"378282246310005"},
      {u"A", u"371449635398431"},      {u"C", u"30569309025904"},
      {u"C", u"38520000023237"},       {u"D", u"6011111111111117"},
      {u"D", u"6011000990139424"},     {u"E", u"201400000000009"},
      {u"E", u"214900000000003"},      {u"J", u"3530111333300000"},
      {u"J", u"3566002020360505"},     {u"J", u"180000000000002"},
      {u"J", u"213100000000001"},      {u"SW", u"6759649826438453"},
      {u"SW", u"6759649826438459000"}, {u"DE", u"4917610000000000"},
      {u"m", u"5555 5555 5555 4444"},  // lower-case type, spaces between groups
      {u"v", u"4111-1111-1111-1111"},
  };
  for (const Card& c : cards)
    EXPECT_EQ(Check(c.number, c.type), u"True") << ToUtf8(c.type) << " " << ToUtf8(c.number);
}

TEST(CardCheck, EachFlagAndItsText) {
  struct Case {
    const char16_t* type;
    const char16_t* number;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"V", u"411111111111116", u"Wrong length"},  // 15 digits, valid check digit
      {u"V", u"411111111111111", u"Wrong length;Wrong checksum"},
      {u"V", u"4111111111111112", u"Wrong checksum"},
      {u"M", u"4111111111111111", u"Wrong card type"},
      {u"A", u"5555555555554444", u"Wrong card type;Wrong length"},
      {u"SW", u"1234567812345670", u"True"},  // any prefix
      {u"SW", u"12345678", u"Wrong length;Wrong checksum"},
      {u"X", u"4111111111111111", u"Wrong card type;Wrong length;Unknown cardtype"},
      {u"", u"", u"Wrong card type;Wrong length;Unknown cardtype"},  // no digits: Luhn passes
      {u"o", u"", u"True"},
      {u"O", u"not a number", u"True"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(c.number, c.type), c.expected) << ToUtf8(c.type) << " " << ToUtf8(c.number);
}

TEST(CardCheck, Expiry) {
  const Text visa = u"4111111111111111";
  EXPECT_EQ(CheckCard(visa, u"V", u"6", u"2026", 2026, 6), u"True");  // through its month
  EXPECT_EQ(CheckCard(visa, u"V", u"5", u"2026", 2026, 6), u"Invalid expiry date");
  EXPECT_EQ(CheckCard(visa, u"V", u"1", u"2027", 2026, 6), u"True");
  EXPECT_EQ(CheckCard(visa, u"V", u"12", u"2025", 2026, 6), u"Invalid expiry date");
  EXPECT_EQ(CheckCard(visa, u"V", u"12", u"30", 2026, 6), u"Invalid expiry date");  // two digits
  EXPECT_EQ(CheckCard(visa, u"V", u"", u"2030", 2026, 6), u"Invalid expiry date");
  EXPECT_EQ(CheckCard(visa, u"V", u"12", u"", 2026, 6), u"Invalid expiry date");
  // Every check failing: all five texts in bit order, no ";" at either end.
  EXPECT_EQ(CheckCard(u"1", u"ZZ", u"", u"", 2026, 6),
            u"Wrong card type;Wrong length;Wrong checksum;Unknown cardtype;Invalid expiry date");
}

TEST(CardCheck, NonNumericExpiryIsAConversionError) {
  const std::pair<const char16_t*, const char16_t*> bad[] = {
      {u"ab", u"2030"}, {u"12", u"20x0"}, {u"12", u"99999"}};
  for (auto [month, year] : bad) {
    try {
      Check(u"4111111111111111", u"V", month, year);
      ADD_FAILURE() << "no error for " << ToUtf8(month) << "/" << ToUtf8(year);
    } catch (const Error& e) {
      EXPECT_TRUE(e.number == err::TypeMismatch || e.number == err::Overflow) << e.number;
    }
  }
}

TEST(CardCheck, LateBoundCallAgainstToday) {
  auto obj = CreateObject(u"vexlan256.cccheck");
  auto r = obj->Invoke(u"fCheckCC", InvokeKind::Call,
                       {Variant(Text(u"4111 1111 1111 1111")), Variant(Text(u"V")),
                        Variant(Text(u"12")), Variant(Text(u"9999"))});
  EXPECT_EQ(r.value.ToText(), u"True");
  // Only the two expiry texts are by reference.
  ASSERT_EQ(r.byref.size(), 2u);
  EXPECT_EQ(r.byref[0].first, u"Exp_Month");
  EXPECT_EQ(r.byref[1].second.ToText(), u"9999");
  auto past = obj->Invoke(u"fCheckCC", InvokeKind::Call,
                          {Variant(Text(u"4111111111111111")), Variant(Text(u"V")),
                           Variant(Text(u"1")), Variant(Text(u"2000"))});
  EXPECT_EQ(past.value.ToText(), u"Invalid expiry date");
}

}  // namespace
}  // namespace vexlan256
