// Date texts as SQL Server reads them, and the stored form of a date.
#include "platform/db/sqlite/functions.hpp"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/sqlite/functions_parts.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::db::sqlite {

using namespace detail;

namespace detail {

// Errors carry SQL Server's number in front of the message; the engine splits it off.
void ResultError(sqlite3_context* ctx, int number, const std::string& message) {
  const std::string m = "vx" + std::to_string(number) + ":" + message;
  sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

std::string ValueText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string();
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool ValidDay(int y, int mo, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1753 || y > 9999 || mo < 1 || mo > 12 || d < 1) return false;
  int max = days[mo - 1];
  if (mo == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

std::string Format(const Stamp& t) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.y, t.mo, t.d, t.h, t.mi,
                t.s, t.ms);
  return buf;
}

// Reads digits at s[i..]; false when there are none.
bool Digits(const std::string& s, std::size_t& i, int& out, std::size_t maxLen = 9) {
  std::size_t start = i;
  out = 0;
  while (i < s.size() && i - start < maxLen && std::isdigit(static_cast<unsigned char>(s[i])))
    out = out * 10 + (s[i++] - '0');
  return i > start;
}

// hh:mm[:ss[.fff]] [AM|PM]
bool ParseTime(const std::string& s, std::size_t& i, Stamp& t) {
  if (!Digits(s, i, t.h, 2) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!Digits(s, i, t.mi, 2)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!Digits(s, i, t.s, 2)) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ':')) {
      ++i;
      std::size_t start = i;
      int frac = 0;
      if (!Digits(s, i, frac, 9)) return false;
      std::size_t n = i - start;
      while (n > 3) {
        frac /= 10;
        --n;
      }
      while (n < 3) {
        frac *= 10;
        ++n;
      }
      t.ms = frac;
    }
  }
  while (i < s.size() && s[i] == ' ') ++i;
  if (i + 1 < s.size() &&
      (std::toupper(static_cast<unsigned char>(s[i])) == 'A' ||
       std::toupper(static_cast<unsigned char>(s[i])) == 'P') &&
      std::toupper(static_cast<unsigned char>(s[i + 1])) == 'M') {
    const bool pm = std::toupper(static_cast<unsigned char>(s[i])) == 'P';
    if (t.h < 1 || t.h > 12) return false;
    if (pm && t.h < 12) t.h += 12;
    if (!pm && t.h == 12) t.h = 0;
    i += 2;
  }
  return t.h < 24 && t.mi < 60 && t.s < 60;
}

int MonthOf(const std::string& word) {
  for (int m = 0; m < 12; ++m) {
    if (word.size() >= 3 && strncasecmp(word.c_str(), kMonths[m], 3) == 0) return m + 1;
  }
  return 0;
}

}  // namespace detail

namespace {

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Year, month and day that exist on a calendar (the datetime range aside).
bool CalendarDay(int y, int mo, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
  return d <= days[mo - 1] + (mo == 2 && LeapYear(y) ? 1 : 0);
}

// A text that is a plain number ("45000", "-53690", "1E+308"), read as days since
// 1900-01-01 as SQL Server reads a number given for a date.
bool DayCountText(const std::string& s, double& days) {
  if (s.empty()) return false;
  std::size_t k = 0;
  if (s[k] == '-' || s[k] == '+') ++k;
  if (k >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[k])) || s[k] == '.'))
    return false;
  char* end = nullptr;
  days = std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

// The datetime range: 1753-01-01 to 9999-12-31 23:59:59.997, in days since 1900-01-01.
constexpr double kFirstDay = -53690.0;
constexpr double kLastDay = 2958463.0 + 86399.997 / 86400.0;

DateRead DaysToStored(double days, std::string& out) {
  if (!(days >= kFirstDay && days <= kLastDay)) return DateRead::OutOfRange;
  // Stored to the millisecond, as the clock of the serial allows.
  out = SerialToStored(days + 2.0);
  return DateRead::Ok;
}

namespace {

thread_local const std::string* g_dateOrder = nullptr;

// The day, month and year of a d/m/y style text (one separator throughout) in `order`;
// a two-digit year is 2000-2049 or 1950-1999, as SQL Server's cut-off reads it.
bool OrderedDate(const std::string& s, const std::string& order, Stamp& t) {
  int n[3] = {0, 0, 0};
  std::size_t len[3] = {0, 0, 0};
  std::size_t i = 0;
  char sep = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t start = i;
    if (!Digits(s, i, n[k], 4)) return false;
    len[k] = i - start;
    if (k < 2) {
      if (i >= s.size() || (sep && s[i] != sep) || (s[i] != '/' && s[i] != '-' && s[i] != '.'))
        return false;
      sep = s[i++];
    }
  }
  if (i != s.size()) return false;
  for (int k = 0; k < 3; ++k) {
    const char part = order[static_cast<std::size_t>(k)];
    if (part == 'y') {
      t.y = len[k] <= 2 ? n[k] + (n[k] < 50 ? 2000 : 1900) : n[k];
    } else {
      if (len[k] > 2) return false;
      (part == 'd' ? t.d : t.mo) = n[k];
    }
  }
  return true;
}

}  // namespace

DateOrderScope::DateOrderScope(const std::string& order) : previous_(g_dateOrder) {
  g_dateOrder = &order;
}
DateOrderScope::~DateOrderScope() { g_dateOrder = previous_; }

bool IsDateOrder(const std::string& order) {
  return order == "dmy" || order == "mdy" || order == "ymd" || order == "ydm" || order == "myd" ||
         order == "dym";
}

DateRead ReadSqlDate(const std::string& in, std::string& out) {
  const std::string order = g_dateOrder ? *g_dateOrder : std::string();
  std::string s = in;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  s = s.substr(i);
  i = 0;
  Stamp t;  // 1900-01-01 00:00, what SQL Server takes for an empty text or a time alone
  int a = 0;
  if (s.empty()) {
    out = Format(t);
    return DateRead::Ok;
  }
  if (Digits(s, i, a) && i < s.size() && s[i] == ':') {
    i = 0;
    if (!ParseTime(s, i, t) || i != s.size()) return DateRead::NotADate;
    out = Format(t);
    return DateRead::Ok;
  }
  i = 0;
  if (Digits(s, i, a)) {
    const std::size_t len = i;
    const bool ends = i == s.size() || s[i] == ' ' || s[i] == 'T';
    if (len == 4 && i == s.size()) {
      // A year alone is its first day.
      t.y = a;
    } else if ((len == 8 || len == 6) && ends) {
      // Unseparated: yyyymmdd, or yymmdd with the two-digit year cut-off at 50.
      t.y = len == 8 ? a / 10000 : a / 10000 + (a / 10000 < 50 ? 2000 : 1900);
      t.mo = a / 100 % 100;
      t.d = a % 100;
    } else if (len == 4 && i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
      // yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd; year, day, month under a day-first order,
      // except in the ISO form with a T before its time.
      const char sep = s[i++];
      t.y = a;
      if (!Digits(s, i, t.mo, 2) || i >= s.size() || s[i] != sep) return DateRead::NotADate;
      ++i;
      if (!Digits(s, i, t.d, 2)) return DateRead::NotADate;
      const bool iso = sep == '-' && i < s.size() && s[i] == 'T';
      if (!iso && (order == "dmy" || order == "dym" || order == "ydm")) std::swap(t.mo, t.d);
    } else if (len <= 2 && i < s.size() && s[i] == ' ') {
      // dd Mon yyyy (the form convert(varchar, d, 106) writes)
      ++i;
      std::size_t w = i;
      while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
      t.mo = MonthOf(s.substr(w, i - w));
      t.d = a;
      if (!t.mo || i >= s.size() || s[i] != ' ') return DateRead::NotADate;
      ++i;
      if (!Digits(s, i, t.y, 4)) return DateRead::NotADate;
    } else if (len <= 2 && i < s.size() && (s[i] == '/' || s[i] == '-' || s[i] == '.')) {
      // The regional short date (dd/mm/yyyy unless the deployment says otherwise), or the
      // connection's date order.
      std::size_t end = s.find(' ');
      std::string datePart = s.substr(0, end);
      if (!order.empty()) {
        if (!OrderedDate(datePart, order, t)) return DateRead::NotADate;
      } else {
        double serial = 0;
        if (!ParseDate(FromUtf8(datePart), serial)) return DateRead::NotADate;
        DateParts p = SplitDate(serial);
        t.y = p.year;
        t.mo = p.month;
        t.d = p.day;
      }
      i = end == std::string::npos ? s.size() : end;
    } else {
      double days = 0;
      if (!DayCountText(s, days)) return DateRead::NotADate;
      return DaysToStored(days, out);
    }
  } else if (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == '.')) {
    double days = 0;
    if (!DayCountText(s, days)) return DateRead::NotADate;
    return DaysToStored(days, out);
  } else {
    // Mon dd yyyy [hh:mi[AM|PM]], Mon dd, yyyy
    std::size_t w = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    t.mo = MonthOf(s.substr(w, i - w));
    if (!t.mo) return DateRead::NotADate;
    while (i < s.size() && s[i] == ' ') ++i;
    if (!Digits(s, i, t.d, 2)) return DateRead::NotADate;
    if (i < s.size() && s[i] == ',') ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    if (!Digits(s, i, t.y, 4)) return DateRead::NotADate;
  }
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
    if (!ParseTime(s, i, t)) return DateRead::NotADate;
  }
  if (i != s.size()) return DateRead::NotADate;
  // A well-formed date that is no day of the calendar, or one outside 1753 to 9999, is out
  // of range, as SQL Server reports both.
  if (!CalendarDay(t.y, t.mo, t.d) || t.y < 1753 || t.y > 9999) return DateRead::OutOfRange;
  out = Format(t);
  return DateRead::Ok;
}

bool ParseSqlDate(const std::string& in, std::string& out) {
  return ReadSqlDate(in, out) == DateRead::Ok;
}

bool IsStoredDate(const unsigned char* s, int n) {
  if (n != 23) return false;
  static const char pattern[] = "dddd-dd-dd dd:dd:dd.ddd";
  for (int i = 0; i < 23; ++i) {
    if (pattern[i] == 'd' ? !std::isdigit(s[i]) : s[i] != static_cast<unsigned char>(pattern[i]))
      return false;
  }
  return true;
}

double StoredDateSerial(const char* s) {
  auto num = [&](int at, int len) {
    int v = 0;
    for (int i = 0; i < len; ++i) v = v * 10 + (s[at + i] - '0');
    return v;
  };
  return DateSerial(num(0, 4), num(5, 2), num(8, 2)) +
         (num(11, 2) * 3600.0 + num(14, 2) * 60.0 + num(17, 2) + num(20, 3) / 1000.0) / 86400.0;
}

std::string SerialToStored(double serial) {
  DateParts p = SplitDate(serial);
  double frac = serial - std::floor(serial);
  long ms = std::lround(frac * 86400000.0) % 1000;
  Stamp t{p.year, p.month, p.day, p.hour, p.minute, p.second, static_cast<int>(ms < 0 ? 0 : ms)};
  return Format(t);
}

}  // namespace vexlan256::db::sqlite
