#include "utilities/codes.hpp"

#include <array>
#include <cmath>
#include <string>

#include "core/deployment.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::utilities {

namespace {

[[noreturn]] void BadSetting(const std::string& key, const std::string& value,
                             const std::string& expected) {
  Raise(err::Library, FromUtf8("the deployment setting " + key + " must be " + expected +
                               " (it holds \"" + value + "\")"));
}

long long WholeSetting(const std::string& key) {
  std::string v = deployment::Require(key);
  std::size_t used = 0;
  long long n = 0;
  try {
    n = std::stoll(v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  while (used < v.size() && v[used] == ' ') ++used;
  if (used == 0 || used != v.size()) BadSetting(key, v, "a whole number");
  return n;
}

std::array<int, 4> Positions() {
  const std::string key = "weekly_code_positions";
  std::string v = deployment::Require(key);
  std::array<int, 4> out{};
  std::size_t count = 0, i = 0;
  while (i <= v.size()) {
    std::size_t comma = v.find(',', i);
    if (comma == std::string::npos) comma = v.size();
    std::string part = v.substr(i, comma - i);
    std::size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
    part = b == std::string::npos ? "" : part.substr(b, e - b + 1);
    if (count == 4 || part.empty() || part.size() > 4 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) < 1)
      BadSetting(key, v, "four whole numbers from 1, separated by commas");
    out[count++] = std::stoi(part);
    i = comma + 1;
  }
  if (count != 4) BadSetting(key, v, "four whole numbers from 1, separated by commas");
  return out;
}

}  // namespace

int WeekOfYear(int year, int month, int day) {
  double jan1 = DateSerial(year, 1, 1);
  int dayOfYear = static_cast<int>(DateSerial(year, month, day) - jan1) + 1;
  int jan1Weekday = SplitDate(jan1).weekday;  // 1 = Sunday
  return (dayOfYear + jan1Weekday - 2) / 7 + 1;
}

Text WeeklyCode(int year, int month, int day) {
  long long multiplier = WholeSetting("weekly_code_multiplier");
  std::array<int, 4> positions = Positions();
  long long y = year % 100;
  long long n = y * multiplier + WeekOfYear(year, month, day) - 1;
  if (n <= 0) Raise(err::InvalidArgument);  // the logarithm of a number that is not positive
  Text l = DoubleToText(std::log10(static_cast<double>(n)));
  std::size_t point = l.find(u'.');
  Text code;
  for (int pos : positions) {
    std::size_t at = point == Text::npos ? Text::npos : point + static_cast<std::size_t>(pos);
    if (at == Text::npos || at + 2 > l.size())
      Raise(err::TypeMismatch, u"Type mismatch: the weekly code's logarithm " + l +
                                   u" is too short for a group at position " + ToText(pos));
    Text group = l.substr(at, 2);
    if (group.find_first_not_of(u"0123456789") != Text::npos) Raise(err::TypeMismatch);
    Variant v(static_cast<std::int32_t>((group[0] - u'0') * 10 + (group[1] - u'0')));
    code += ModCode(v).text();
  }
  return code;
}

Text WeeklyCode() {
  DateParts today = SplitDate(Now());
  return WeeklyCode(today.year, today.month, today.day);
}

Variant ModCode(Variant& code) {
  long long offset = WholeSetting("weekly_code_offset");
  long long wrap = WholeSetting("weekly_code_wrap");
  VarType t = code.type();
  bool whole = t == VarType::Empty || t == VarType::Integer || t == VarType::Long ||
               t == VarType::Byte || t == VarType::Boolean;
  double sum = (t == VarType::Empty ? 0.0 : code.ToDouble()) + static_cast<double>(offset);
  auto store = [&](double value) {
    if (whole && value >= -2147483648.0 && value <= 2147483647.0)
      code = Variant(static_cast<std::int32_t>(value));
    else
      code = Variant(value);
  };
  store(sum);
  if (sum > 126) {
    sum -= static_cast<double>(wrap);
    store(sum);
  }
  std::int32_t final = code.ToLong();
  if (final < 0 || final > 255) Raise(err::InvalidArgument);
  return Variant(Text(1, Cp1252Char(final)));
}

}  // namespace vexlan256::utilities
