#include "vexlan256/variant.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "core/deployment.hpp"

namespace vexlan256 {

const char* TypeName(VarType t) noexcept {
  switch (t) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Missing:
      return "Error";
    case VarType::Integer:
      return "Integer";
    case VarType::Long:
      return "Long";
    case VarType::Byte:
      return "Byte";
    case VarType::Double:
      return "Double";
    case VarType::Boolean:
      return "Boolean";
    case VarType::Date:
      return "Date";
    case VarType::String:
      return "String";
    case VarType::Object:
      return "Object";
    case VarType::Variant:
      return "Variant";
  }
  return "Empty";
}

namespace {
constexpr double kMinDate = -657434.0;  // 100-01-01
constexpr double kMaxDate = 2958466.0;  // 10000-01-01
}  // namespace

bool Variant::IsNumeric() const noexcept {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::Double:
    case VarType::Boolean:
      return true;
    default:
      return false;
  }
}

// ---- numbers ----

Text DoubleToText(double d) {
  if (d == 0) return u"0";
  if (std::isnan(d)) return u"NaN";
  if (std::isinf(d)) return d > 0 ? u"Infinity" : u"-Infinity";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return FromAscii(buf);
}

bool ParseNumber(TextView s, double& out) {
  std::size_t i = 0, n = s.size();
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; };
  while (i < n && space(s[i])) ++i;
  while (n > i && space(s[n - 1])) --n;
  if (i == n) return false;
  if (s[i] == u'&' && i + 1 < n) {  // &H hex and &O octal literals
    char16_t k = s[i + 1] | 0x20;
    int base = k == u'h' ? 16 : k == u'o' ? 8 : 0;
    if (!base || i + 2 == n) return false;
    std::uint64_t v = 0;
    for (std::size_t j = i + 2; j < n; ++j) {
      int dgt;
      char16_t c = s[j];
      if (c >= u'0' && c <= u'9')
        dgt = c - u'0';
      else if (base == 16 && (c | 0x20) >= u'a' && (c | 0x20) <= u'f')
        dgt = (c | 0x20) - u'a' + 10;
      else
        return false;
      if (dgt >= base) return false;
      v = v * base + dgt;
      if (v > 0xFFFFFFFFull) return false;
    }
    // As in the host language, a literal that fits 16 bits is an Integer, else a Long.
    if (v <= 0xFFFF)
      out = static_cast<std::int16_t>(v);
    else
      out = static_cast<std::int32_t>(v);
    return true;
  }
  std::string a;
  std::size_t j = i;
  if (s[j] == u'+' || s[j] == u'-') a += static_cast<char>(s[j++]);
  bool digits = false;
  while (j < n && s[j] >= u'0' && s[j] <= u'9') a += static_cast<char>(s[j++]), digits = true;
  if (j < n && s[j] == u'.') {
    a += '.';
    ++j;
    while (j < n && s[j] >= u'0' && s[j] <= u'9') a += static_cast<char>(s[j++]), digits = true;
  }
  if (!digits) return false;
  if (j < n && ((s[j] | 0x20) == u'e' || (s[j] | 0x20) == u'd')) {
    a += 'e';
    ++j;
    if (j < n && (s[j] == u'+' || s[j] == u'-')) a += static_cast<char>(s[j++]);
    bool ed = false;
    while (j < n && s[j] >= u'0' && s[j] <= u'9') a += static_cast<char>(s[j++]), ed = true;
    if (!ed) return false;
  }
  if (j != n) return false;
  out = std::strtod(a.c_str(), nullptr);
  return std::isfinite(out);
}

namespace {

bool ParseBooleanText(TextView s, bool& out) {
  Text t = Trim(s);
  if (EqualsNoCase(t, u"True")) return out = true, true;
  if (EqualsNoCase(t, u"False")) return out = false, true;
  return false;
}

// Round half to even, then check the range; raises 6 outside [lo, hi].
std::int64_t RoundToRange(double d, double lo, double hi) {
  if (std::isnan(d)) Raise(err::Overflow);
  double r = std::nearbyint(d);  // default rounding mode: half to even
  if (r < lo || r > hi) Raise(err::Overflow);
  return static_cast<std::int64_t>(r);
}

}  // namespace

double Variant::NumberForArithmetic() const {
  switch (type_) {
    case VarType::Empty:
      return 0;
    case VarType::Null:
      Raise(err::InvalidUseOfNull);
    case VarType::Integer:
      return n_.i;
    case VarType::Long:
      return n_.l;
    case VarType::Byte:
      return n_.b;
    case VarType::Double:
    case VarType::Date:
      return n_.d;
    case VarType::Boolean:
      return n_.bo ? -1 : 0;
    case VarType::String: {
      double d;
      if (ParseNumber(s_, d)) return d;
      bool b;
      if (ParseBooleanText(s_, b)) return b ? -1 : 0;
      Raise(err::TypeMismatch);
    }
    default:
      Raise(err::TypeMismatch);
  }
}

double Variant::ToDouble() const { return NumberForArithmetic(); }

std::int16_t Variant::ToInteger() const {
  if (type_ == VarType::Integer) return n_.i;
  return static_cast<std::int16_t>(RoundToRange(NumberForArithmetic(), -32768, 32767));
}

std::int32_t Variant::ToLong() const {
  if (type_ == VarType::Long) return n_.l;
  return static_cast<std::int32_t>(
      RoundToRange(NumberForArithmetic(), -2147483648.0, 2147483647.0));
}

std::uint8_t Variant::ToByte() const {
  if (type_ == VarType::Byte) return n_.b;
  return static_cast<std::uint8_t>(RoundToRange(NumberForArithmetic(), 0, 255));
}

bool Variant::ToBoolean() const {
  switch (type_) {
    case VarType::Boolean:
      return n_.bo;
    case VarType::String: {
      bool b;
      if (ParseBooleanText(s_, b)) return b;
      double d;
      if (ParseNumber(s_, d)) return d != 0;
      Raise(err::TypeMismatch);
    }
    default:
      return NumberForArithmetic() != 0;
  }
}

double Variant::ToDate() const {
  double d;
  switch (type_) {
    case VarType::Date:
      return n_.d;
    case VarType::String:
      if (ParseDate(s_, d)) return d;
      if (!ParseNumber(s_, d)) Raise(err::TypeMismatch);
      break;
    default:
      d = NumberForArithmetic();
  }
  // The date range of the host: years 100 to 9999.
  if (!(d >= kMinDate && d < kMaxDate)) Raise(err::Overflow);
  return d;
}

Text Variant::ToText() const {
  switch (type_) {
    case VarType::Empty:
      return Text();
    case VarType::Null:
      Raise(err::InvalidUseOfNull);
    case VarType::Integer:
      return vexlan256::ToText(n_.i);
    case VarType::Long:
      return vexlan256::ToText(n_.l);
    case VarType::Byte:
      return vexlan256::ToText(n_.b);
    case VarType::Double:
      return DoubleToText(n_.d);
    case VarType::Boolean:
      return n_.bo ? u"True" : u"False";
    case VarType::Date:
      return DateToText(n_.d);
    case VarType::String:
      return s_;
    default:
      Raise(err::TypeMismatch);
  }
}

Text Variant::ToTextOrEmpty() const {
  if (type_ == VarType::Null || type_ == VarType::Empty) return Text();
  return ToText();
}

ObjectRef Variant::ToObject() const {
  if (type_ == VarType::Object) return obj_;
  Raise(424);
}

Variant Variant::ConvertTo(VarType t) const {
  if (t == VarType::Variant || t == type_) return *this;
  switch (t) {
    case VarType::Integer:
      return Variant(ToInteger());
    case VarType::Long:
      return Variant(ToLong());
    case VarType::Byte:
      return Variant(ToByte());
    case VarType::Double:
      return Variant(ToDouble());
    case VarType::Boolean:
      return Variant(ToBoolean());
    case VarType::Date:
      return Variant::Date(ToDate());
    case VarType::String:
      return Variant(ToText());
    case VarType::Object:
      return Variant(ToObject());
    case VarType::Empty:
      return Variant();
    case VarType::Null:
      return Variant::Null();
    default:
      Raise(err::TypeMismatch);
  }
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return false;
  if (a.IsObject() || b.IsObject()) return a.IsObject() && b.IsObject() && a.obj_ == b.obj_;
  if (a.IsText() && b.IsText()) return a.s_ == b.s_;
  if (a.IsText() || b.IsText()) {
    const Variant& t = a.IsText() ? a : b;
    const Variant& o = a.IsText() ? b : a;
    if (o.IsEmpty()) return t.s_.empty();
    double d;
    if (!ParseNumber(t.s_, d)) return false;
    return d == o.NumberForArithmetic();
  }
  if (a.IsMissing() || b.IsMissing()) return a.IsMissing() && b.IsMissing();
  return a.NumberForArithmetic() == b.NumberForArithmetic();
}

// ---- dates ----

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr std::int64_t kEpochOffset = 25569;  // 1970-01-01 as a serial

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

Text Pad(int v, int width) {
  Text t = ToText(v);
  while (static_cast<int>(t.size()) < width) t.insert(t.begin(), u'0');
  return t;
}

// Writes a date or time by a regional pattern of d, dd, m, mm, mmm, yy, yyyy, h, hh,
// nn, ss; other characters stand for themselves.
Text FormatPattern(const std::string& pattern, const DateParts& p) {
  Text out;
  for (std::size_t i = 0; i < pattern.size();) {
    char c = static_cast<char>(pattern[i] | 0x20);
    std::size_t j = i;
    while (j < pattern.size() && static_cast<char>(pattern[j] | 0x20) == c) ++j;
    std::size_t len = j - i;
    switch (c) {
      case 'd':
        out += Pad(p.day, len >= 2 ? 2 : 1);
        break;
      case 'm':
        if (len >= 3)
          out += FromAscii(kMonths[p.month - 1]);
        else
          out += Pad(p.month, static_cast<int>(len));
        break;
      case 'y':
        out += len >= 4 ? Pad(p.year, 4) : Pad(p.year % 100, 2);
        break;
      case 'h':
        out += Pad(p.hour, len >= 2 ? 2 : 1);
        break;
      case 'n':
        out += Pad(p.minute, len >= 2 ? 2 : 1);
        break;
      case 's':
        out += Pad(p.second, len >= 2 ? 2 : 1);
        break;
      default:
        out += FromAscii(pattern.substr(i, len));
        break;
    }
    i = j;
  }
  return out;
}

}  // namespace

double DateSerial(int year, int month, int day) noexcept {
  // Months outside 1..12 carry into the year, as the host's DateSerial does.
  int y = year + (month - 1) / 12;
  int m = (month - 1) % 12;
  if (m < 0) m += 12, --y;
  return static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m + 1), 1) + kEpochOffset +
                             (day - 1));
}

double TimeSerial(int hour, int minute, int second) noexcept {
  return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

DateParts SplitDate(double serial) noexcept {
  DateParts p{};
  if (!(serial >= kMinDate)) serial = kMinDate;  // NaN too
  if (serial >= kMaxDate) serial = kMaxDate - 1;
  double whole = std::trunc(serial);
  double frac = std::fabs(serial - whole);
  auto secs = static_cast<std::int64_t>(std::llround(frac * 86400.0));
  if (secs >= 86400) {  // rounding carried into the next day
    secs -= 86400;
    whole += serial < 0 ? -1 : 1;
  }
  auto days = static_cast<std::int64_t>(whole) - kEpochOffset;
  CivilFromDays(days, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);
  std::int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
  if (wd < 0) wd += 7;
  p.weekday = static_cast<int>(wd) + 1;
  return p;
}

double Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         TimeSerial(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Text ShortDateText(double serial) {
  return FormatPattern(deployment::ShortDateFormat(), SplitDate(serial));
}

Text LongTimeText(double serial) {
  return FormatPattern(deployment::LongTimeFormat(), SplitDate(serial));
}

Text DateToText(double serial) {
  DateParts p = SplitDate(serial);
  double whole = std::trunc(serial);
  bool hasTime = p.hour || p.minute || p.second;
  if (whole == 0 && hasTime) return FormatPattern(deployment::LongTimeFormat(), p);
  Text date = FormatPattern(deployment::ShortDateFormat(), p);
  if (!hasTime) return date;
  return date + u" " + FormatPattern(deployment::LongTimeFormat(), p);
}

bool ParseDate(TextView in, double& out) {
  Text s = Trim(in);
  // Split into numbers and month names; separators are / - . space and, for the
  // time, colons.
  struct Piece {
    int value;
    int digits;
    bool month;
  };
  std::vector<Piece> date;
  std::vector<int> time;
  bool pm = false, am = false;
  std::size_t i = 0;
  bool inTime = false;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c >= u'0' && c <= u'9') {
      int v = 0, dg = 0;
      while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (dg > 4) return false;
        v = v * 10 + (s[i] - u'0');
        ++i, ++dg;
      }
      if (i < s.size() && s[i] == u':') inTime = true;
      if (inTime)
        time.push_back(v);
      else
        date.push_back({v, dg, false});
      if (i < s.size() && s[i] == u':') ++i;
    } else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') {
      Text word;
      while (i < s.size() && (s[i] | 0x20) >= u'a' && (s[i] | 0x20) <= u'z') word += s[i++];
      Text lw = ToLowerAscii(word);
      if (lw == u"am" || lw == u"pm") {
        (lw == u"pm" ? pm : am) = true;
        continue;
      }
      int m = 0;
      for (int k = 0; k < 12; ++k)
        if (lw.size() >= 3 && ToLowerAscii(FromAscii(kMonths[k])) == lw.substr(0, 3)) m = k + 1;
      if (!m || inTime) return false;
      date.push_back({m, 0, true});
    } else if (c == u'/' || c == u'-' || c == u'.' || c == u' ' || c == u',') {
      if (c == u' ' && !time.empty()) inTime = false;
      ++i;
    } else {
      return false;
    }
  }
  if (date.empty() && time.empty()) return false;
  double serial = 0;
  if (!date.empty()) {
    if (date.size() != 3) return false;
    int d = 0, m = 0, y = 0;
    int monthIndex = -1;
    for (int k = 0; k < 3; ++k)
      if (date[k].month) monthIndex = k;
    if (date[0].digits == 4 && monthIndex < 0) {  // ISO: yyyy-mm-dd
      y = date[0].value, m = date[1].value, d = date[2].value;
    } else {
      // Order of day, month and year from the regional short date format.
      std::string f = deployment::ShortDateFormat();
      std::string order;
      for (char ch : f) {
        char l = static_cast<char>(ch | 0x20);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
      }
      if (order.size() != 3) order = "dmy";
      if (monthIndex >= 0) {
        // A month name fixes the month; day and year keep their regional order.
        m = date[monthIndex].value;
        std::vector<Piece> rest;
        for (int k = 0; k < 3; ++k)
          if (k != monthIndex) rest.push_back(date[k]);
        bool dayFirst = order.find('d') < order.find('y');
        if (rest[0].digits == 4) dayFirst = false;
        d = dayFirst ? rest[0].value : rest[1].value;
        y = dayFirst ? rest[1].value : rest[0].value;
        if (!dayFirst && rest[0].digits != 4 && rest[1].digits == 4)
          d = rest[0].value, y = rest[1].value;
      } else {
        for (int k = 0; k < 3; ++k) {
          if (order[k] == 'd') d = date[k].value;
          if (order[k] == 'm') m = date[k].value;
          if (order[k] == 'y') y = date[k].value;
        }
      }
      int yDigits = 4;
      for (int k = 0; k < 3; ++k)
        if (!date[k].month && date[k].value == y) yDigits = date[k].digits;
      if (yDigits <= 2) y += y < 30 ? 2000 : 1900;
    }
    if (m < 1 || m > 12 || d < 1 || y < 100 || y > 9999) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap)) return false;
    serial = DateSerial(y, m, d);
  }
  if (!time.empty()) {
    if (time.size() < 2 || time.size() > 3) return false;
    int h = time[0], mi = time[1], se = time.size() > 2 ? time[2] : 0;
    if (pm || am) {
      if (h < 1 || h > 12) return false;
      if (pm && h != 12) h += 12;
      if (am && h == 12) h = 0;
    }
    if (h > 23 || mi > 59 || se > 59) return false;
    serial += TimeSerial(h, mi, se) * (serial < 0 ? -1 : 1);
  } else if (am || pm) {
    return false;
  }
  out = serial;
  return true;
}

}  // namespace vexlan256
