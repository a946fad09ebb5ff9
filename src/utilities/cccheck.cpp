#include "utilities/cccheck.hpp"

#include <cstdint>
#include <vector>

#include "core/text_helpers.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::utilities {

namespace {

struct CardType {
  const char16_t* code;
  const char16_t* lengths;
  const char16_t* prefixes;
};

// "SW" accepts any prefix; it is handled before the prefix check.
constexpr CardType kTypes[] = {
    {u"V", u"13;16", u"4"},           {u"M", u"16", u"51;52;53;54;55"},
    {u"A", u"15", u"34;37"},          {u"C", u"14", u"300;301;302;303;304;305;36;38"},
    {u"D", u"16", u"6011"},           {u"E", u"15", u"2014;2149"},
    {u"J", u"15;16", u"3;2131;1800"}, {u"SW", u"16;18;19", u""},
    {u"DE", u"13;16", u"4"},
};

constexpr std::int16_t kWrongType = 1, kWrongLength = 2, kWrongChecksum = 4, kUnknownType = 8,
                       kBadExpiry = 16;

std::vector<Text> SplitList(TextView s) {
  std::vector<Text> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t semi = s.find(u';', start);
    out.emplace_back(s.substr(start, semi - start));
    if (semi == TextView::npos) break;
    start = semi + 1;
  }
  return out;
}

bool LuhnPasses(TextView digits) {
  int total = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int d = digits[digits.size() - 1 - i] - u'0';
    if (i % 2 == 0)
      total += d;  // position 1, 3, 5, ... from the right
    else
      total += (2 * d) % 10 + (d >= 5 ? 1 : 0);
  }
  return total % 10 == 0;
}

}  // namespace

Text CheckCard(TextView number, TextView type, TextView expMonth, TextView expYear, int currentYear,
               int currentMonth) {
  Text code = ToUpperAscii(type);
  if (code == u"O") return u"True";

  TextView lengths, prefixes;
  for (const CardType& t : kTypes)
    if (code == t.code) {
      lengths = t.lengths;
      prefixes = t.prefixes;
    }

  Text digits = DigitsOnly(number);
  std::int16_t flags = 0;

  bool prefixOk = code == u"SW";
  for (const Text& p : SplitList(prefixes))
    if (TextView(digits).substr(0, p.size()) == p) prefixOk = true;
  if (!prefixOk) flags |= kWrongType;

  bool lengthOk = false;
  Text length = ToText(static_cast<std::int64_t>(digits.size()));
  for (const Text& l : SplitList(lengths))
    if (l == length) lengthOk = true;
  if (!lengthOk) flags |= kWrongLength;

  if (!LuhnPasses(digits)) flags |= kWrongChecksum;
  if (lengths.empty()) flags |= kUnknownType;

  if (expYear.empty() || expMonth.empty()) {
    flags |= kBadExpiry;
  } else {
    std::int16_t year = Variant(Text(expYear)).ToInteger();
    std::int16_t month = Variant(Text(expMonth)).ToInteger();
    if (year < currentYear || (year == currentYear && month < currentMonth)) flags |= kBadExpiry;
  }

  if (flags == 0) return u"True";
  static constexpr const char16_t* kTexts[] = {u";Wrong card type", u";Wrong length",
                                               u";Wrong checksum", u";Unknown cardtype",
                                               u";Invalid expiry date"};
  Text joined;
  for (int bit = 0; bit < 5; ++bit)
    if (flags & (1 << bit)) joined += kTexts[bit];
  return joined.substr(1);
}

Text CheckCard(TextView number, TextView type, TextView expMonth, TextView expYear) {
  DateParts today = SplitDate(Now());
  return CheckCard(number, type, expMonth, expYear, today.year, today.month);
}

}  // namespace vexlan256::utilities
