// Order numbers, the regular-expression test, the weekly code and quote conversion.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include "utilities/codes.hpp"
#include "utilities/order_number.hpp"
#include "utilities/quotes.hpp"
#include "utilities/regex_match.hpp"
#include "utilities/scoped_env.hpp"
#include "vexlan256/codes.hpp"
#include "vexlan256/helper.hpp"
#include "vexlan256/iniprefs.hpp"
#include "vexlan256/ordernumber.hpp"
#include "vexlan256/regex.hpp"

namespace vexlan256 {
namespace {

using testing::ScopedEnv;

std::int32_t ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number;
  }
  return 0;
}

// ---- orderNumber ----

TEST(OrderNumber, RandomDigitsThenDateAndTimeDigits) {
  EXPECT_EQ(utilities::OrderIdFrom(u"0A1B2", u"10/06/2026 14:05:09"), u"0A1B210062026140509");
  // Other regional characters stay, as the temporary-name form leaves them.
  EXPECT_EQ(utilities::OrderIdFrom(u"FFFFF", u"6/10/2026 2:05:09 PM"), u"FFFFF610202620509PM");

  ScopedEnv env{{"VEXLAN256_SHORT_DATE_FORMAT", "dd/mm/yyyy"},
                {"VEXLAN256_LONG_TIME_FORMAT", "hh:nn:ss"}};
  orderNumber o;
  std::set<Text> prefixes;
  for (int i = 0; i < 200; ++i) {
    Text id = o.GetOrderId();
    // 5 hex digits + ddmmyyyy + hhnnss, the time also at midnight.
    ASSERT_EQ(id.size(), 19u) << ToUtf8(id);
    ASSERT_EQ(id.substr(0, 5).find_first_not_of(u"0123456789ABCDEF"), Text::npos) << ToUtf8(id);
    ASSERT_EQ(id.substr(5).find_first_not_of(u"0123456789"), Text::npos) << ToUtf8(id);
    prefixes.insert(id.substr(0, 5));
  }
  EXPECT_GT(prefixes.size(), 150u);  // 200 draws from 2^20 values rarely collide
}

// ---- RegEx ----

TEST(RegExTest, MatchesAsTheHostExpects) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"abc", u"xxABCxx", u"1"},  // case-insensitive
      {u"", u"anything", u"1"},    // the empty pattern matches
      {u"", u"", u"1"},
      {u"^\\d{5}$", u"12345", u"1"},
      {u"^\\d{5}$", u"1234", u"0"},
      {u"\\u0041\\x42", u"ab", u"1"},  // JavaScript escapes
      {u"a$", u"a\n", u"0"},           // $ only at the very end
      {u"^[\\w.+-]+@[\\w-]+\\.[\\w.]+$", u"John.Smith@Example.co.uk", u"1"},
      {u"(a)|\\1b", u"b", u"1"},  // an unset back reference matches the empty text
      {u"\u00e9", u"\u00c9", u"1"},
      {u"x", u"\xD800x", u"1"},  // a lone surrogate in the text is no failure
  };
  for (const Case& c : cases)
    EXPECT_EQ(utilities::TestRegExp(c.pattern, c.text), c.expected) << ToUtf8(c.pattern);
}

// Patterns in the dialect callers write (JavaScript's), where PCRE2 reads them otherwise
// or refuses them; the e-mail pattern of many existing pages was refused with 5017.
TEST(RegExTest, TheJavaScriptDialect) {
  const char16_t* const email = u"^[\\w-\\.]{1,}\\@([\\da-zA-Z-]{1,}\\.){1,}[\\da-zA-Z-]{2,6}$";
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {email, u"jo.smith-x@mail.example.org", u"1"},
      {email, u"jo@example", u"0"},
      {u"^[\\w-\\.]+$", u"a-b.c", u"1"},  // '-' after a class escape: a literal
      {u"^[\\w-\\.]+$", u"a,b", u"0"},    // and no range
      {u"^[a-\\d]+$", u"-a1", u"1"},      // '-' before one: a literal too
      {u"^[\\d-z]+$", u"1-z", u"1"},
      {u"^[\\d-z]+$", u"5y", u"0"},
      {u"a[]b", u"ab", u"0"},     // the empty class matches nothing
      {u"a[^]b", u"a\nb", u"1"},  // its negation matches anything
      {u"^\\v$", u"\v", u"1"},    // \v: the vertical tab only
      {u"^\\v$", u"\n", u"0"},
      {u"^a\\sb$", u"a\u00A0b", u"1"},  // \s takes the Unicode spaces
      {u"^a[\\s]b$", u"a\u3000b", u"1"},
      {u"^a\\Sb$", u"a\u2003b", u"0"},
      {u"^\\q\\e\\k$", u"qek", u"1"},  // letters without a meaning: themselves
  };
  for (const Case& c : cases)
    EXPECT_EQ(utilities::TestRegExp(c.pattern, c.text), c.expected) << ToUtf8(c.pattern);
  // Still refused, as JavaScript refuses them.
  for (const char16_t* bad : {u"[z-a]", u"(a", u"a)", u"*a", u"a{2,1}", u"[a-", u"a**"})
    EXPECT_EQ(ErrorNumber([&] { utilities::TestRegExp(bad, u"x"); }), 5017) << ToUtf8(bad);
}

TEST(RegExTest, InvalidPatternAndRunawayBacktrackingRaise) {
  EXPECT_EQ(ErrorNumber([] { utilities::TestRegExp(u"(", u"x"); }), 5017);
  EXPECT_EQ(ErrorNumber([] { utilities::TestRegExp(u"[a", u"x"); }), 5017);
  // Exponential backtracking ends with an error well before any hang.
  Text text(40, u'a');
  text += u'!';
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorNumber([&] { utilities::TestRegExp(u"^(a+)+$", text); }), err::Library);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(RegExTest, LateBound) {
  auto obj = CreateObject(u"vexlan256.RegEx");
  auto r = obj->Invoke(u"TestRegExp", InvokeKind::Call,
                       {Variant(Text(u"smith")), Variant(Text(u"MR SMITH"))});
  EXPECT_EQ(r.value.type(), VarType::String);
  EXPECT_EQ(r.value.ToText(), u"1");
}

// ---- Codes ----

TEST(WeeklyCode, WeeksStartOnSundayAndWeekOneHoldsJanuaryFirst) {
  EXPECT_EQ(utilities::WeekOfYear(2026, 1, 1), 1);  // a Thursday
  EXPECT_EQ(utilities::WeekOfYear(2026, 1, 3), 1);  // Saturday
  EXPECT_EQ(utilities::WeekOfYear(2026, 1, 4), 2);  // Sunday
  EXPECT_EQ(utilities::WeekOfYear(2026, 6, 10), 24);
  EXPECT_EQ(utilities::WeekOfYear(2025, 12, 31), 53);
  EXPECT_EQ(utilities::WeekOfYear(2023, 1, 1), 1);  // a Sunday
  EXPECT_EQ(utilities::WeekOfYear(2023, 1, 8), 2);
}

class WeeklyCodeSettings : public ::testing::Test {
 protected:
  // Made-up generator constants.
  ScopedEnv env{{"VEXLAN256_WEEKLY_CODE_MULTIPLIER", "37"},
                {"VEXLAN256_WEEKLY_CODE_POSITIONS", "1,3,5,7"},
                {"VEXLAN256_WEEKLY_CODE_OFFSET", "40"},
                {"VEXLAN256_WEEKLY_CODE_WRAP", "60"}};
};

TEST_F(WeeklyCodeSettings, CodeOfAWeek) {
  // N = 26 * 37 + 23 = 985; log10 = 2.99343623049761: groups 99, 34, 36, 23.
  EXPECT_EQ(utilities::WeeklyCode(2026, 6, 10), u"OJL?");
  // The whole Sunday-to-Saturday week gives the same code.
  for (int day = 7; day <= 13; ++day) EXPECT_EQ(utilities::WeeklyCode(2026, 6, day), u"OJL?");
  EXPECT_NE(utilities::WeeklyCode(2026, 6, 14), u"OJL?");
  // Across 1 January the code changes inside one Sunday-to-Saturday span.
  EXPECT_NE(utilities::WeeklyCode(2025, 12, 31), utilities::WeeklyCode(2026, 1, 1));
  Codes c;
  Variant today = c.GetCodes();
  ASSERT_TRUE(today.IsText());
  EXPECT_EQ(today.text().size(), 4u);
  for (char16_t ch : today.text()) EXPECT_TRUE(ch >= 32 && ch <= 126);
}

TEST_F(WeeklyCodeSettings, ModCodeWritesTheSumBack) {
  Variant code(std::int32_t(50));
  EXPECT_EQ(utilities::ModCode(code).ToText(), u"Z");  // 90
  EXPECT_EQ(code.ToLong(), 90);
  Variant high(std::int16_t(100));
  EXPECT_EQ(utilities::ModCode(high).ToText(), u"P");  // 140 - 60 = 80
  EXPECT_EQ(high.ToLong(), 80);
  Variant text(Text(u"07"));
  EXPECT_EQ(utilities::ModCode(text).ToText(), u"/");  // 47
  EXPECT_EQ(text.ToLong(), 47);
  Variant bad(Text(u"x"));
  EXPECT_EQ(ErrorNumber([&] { utilities::ModCode(bad); }), err::TypeMismatch);
  // Late bound: the caller's variable receives the sum.
  auto obj = CreateObject(u"vexlan256.Codes");
  auto r = obj->Invoke(u"modCode", InvokeKind::Call, {Variant(std::int32_t(100))});
  EXPECT_EQ(r.value.ToText(), u"P");
  ASSERT_EQ(r.byref.size(), 1u);
  EXPECT_EQ(r.byref[0].second.ToLong(), 80);
}

TEST_F(WeeklyCodeSettings, BadOrMissingSettingsAreNamed) {
  auto description = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      return ToUtf8(e.description);
    }
    return std::string();
  };
  env.Set("VEXLAN256_WEEKLY_CODE_POSITIONS", "1,3,5");
  EXPECT_NE(description([] { utilities::WeeklyCode(2026, 6, 10); }).find("weekly_code_positions"),
            std::string::npos);
  env.Set("VEXLAN256_WEEKLY_CODE_POSITIONS", "1,3,5,14");  // past the end of the logarithm
  EXPECT_EQ(ErrorNumber([] { utilities::WeeklyCode(2026, 6, 10); }), err::TypeMismatch);
  env.Set("VEXLAN256_WEEKLY_CODE_OFFSET", nullptr);
  Variant v(std::int32_t(1));
  EXPECT_NE(description([&] { utilities::ModCode(v); }).find("weekly_code_offset"),
            std::string::npos);
}

// ---- Helper ----

TEST(QuoteConversion, ReplaceAllWithoutRescan) {
  struct Case {
    const char16_t* in;
    const char16_t* sql;
    const char16_t* display;
  };
  const Case cases[] = {
      {u"", u"", u""},
      {u"O'Brien", u"O''Brien", u"O'Brien"},
      {u"''", u"''''", u"'"},
      {u"'''", u"''''''", u"''"},  // first pair becomes one, the third stays
      {u"no quotes", u"no quotes", u"no quotes"},
  };
  Helper h;
  for (const Case& c : cases) {
    EXPECT_EQ(h.returnSQLFriendlyString(c.in), c.sql) << ToUtf8(c.in);
    EXPECT_EQ(h.returnDisplayFriendlyStringFromSQL(c.in), c.display) << ToUtf8(c.in);
    EXPECT_EQ(h.returnDisplayFriendlyStringFromSQL(h.returnSQLFriendlyString(c.in)), c.in);
  }
  auto obj = CreateObject(u"vexlan256.Helper");
  auto r = obj->Invoke(u"returnSQLFriendlyString", InvokeKind::Call, {Variant(Text(u"a'b"))});
  EXPECT_EQ(r.value.ToText(), u"a''b");
  EXPECT_TRUE(r.byref.empty());  // by value
}

}  // namespace
}  // namespace vexlan256

namespace vexlan256 {
namespace {

// A file name holding a NUL would be cut there by the file system: every member refuses
// it with error 52, and no file of the shorter name is made.
TEST(InIPrefsTest, FileNameHoldingNulIsRefused) {
  char tmpl[] = "/tmp/vexlan256-ini-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  Text file = FromUtf8(dir + "/target.txt") + u'\0' + u".ini";
  Text section = u"S", key = u"K", value = u"V";
  InIPrefs p;
  const std::function<void()> calls[] = {
      [&] { p.ProfileSaveItem(section, key, value, file); },
      [&] { p.ProfileGetItem(section, key, value, file); },
      [&] { p.ProfileDeleteItem(section, key, file); },
      [&] { p.ProfileDeleteSection(section, file); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, 52);
      EXPECT_EQ(e.description, u"Bad file name or number");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexlan256
