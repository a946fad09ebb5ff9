// SQL Server's functions and operators as SQLite functions, for the translator's output.
#include "platform/db/sqlite/functions.hpp"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/db/sqlite/collation.hpp"
#include "platform/db/sqlite/collation_sqlite.hpp"
#include "platform/db/sqlite/functions_parts.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::db::sqlite {

using namespace detail;

namespace {

std::string NowText(bool utc) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  const long ms =
      static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  if (utc)
    gmtime_r(&tt, &tm);
  else
    localtime_r(&tt, &tm);
  Stamp t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
  return Format(t);
}

void GetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string s = NowText(false);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void GetUtcDate(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string s = NowText(true);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// vx_raise(number, message): SQL Server's error, for a statement that fails when it runs.
void Raise(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ResultError(ctx, sqlite3_value_int(argv[0]), ValueText(argv[1]));
}

void ScopeIdentity(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* scope = static_cast<ScopeState*>(sqlite3_user_data(ctx));
  if (scope->identity)
    sqlite3_result_int64(ctx, *scope->identity);
  else
    sqlite3_result_null(ctx);
}

const char* const kNotADate =
    "Conversion failed when converting date and/or time from character string.";
const char* const kOutOfRangeText =
    "The conversion of a varchar data type to a datetime data type resulted in an out-of-range "
    "value.";
const char* const kOutOfRangeNumber =
    "Arithmetic overflow error converting expression to data type datetime.";

}  // namespace

DateReadError ErrorOf(DateRead refused) {
  return refused == DateRead::OutOfRange ? DateReadError{242, kOutOfRangeText}
                                         : DateReadError{241, kNotADate};
}

namespace detail {

// A value given for a date, in the stored form; false (with SQL Server's error set) when
// it is no date or lies outside the datetime range.
bool ToStoredDate(sqlite3_context* ctx, sqlite3_value* v, std::string& out) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
    if (DaysToStored(sqlite3_value_double(v), out) == DateRead::Ok) return true;
    ResultError(ctx, 8115, kOutOfRangeNumber);
    return false;
  }
  switch (ReadSqlDate(ValueText(v), out)) {
    case DateRead::Ok:
      return true;
    case DateRead::OutOfRange:
      ResultError(ctx, 242, kOutOfRangeText);
      return false;
    case DateRead::NotADate:
      break;
  }
  ResultError(ctx, 241, kNotADate);
  return false;
}

}  // namespace detail

namespace {

// vx_datetime(v): v as a stored date (the value written into a date column).
void DateTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  if (sqlite3_value_type(v) == SQLITE_TEXT) {
    const unsigned char* raw = sqlite3_value_text(v);
    if (raw && IsStoredDate(raw, sqlite3_value_bytes(v)) && raw[0] != '0' &&
        std::memcmp(raw, "1753", 4) >= 0) {
      sqlite3_result_value(ctx, v);
      return;
    }
  }
  std::string out;
  if (ToStoredDate(ctx, v, out))
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// Characters of a UTF-8 text.
std::size_t CharCount(const unsigned char* s, int n) {
  std::size_t chars = 0;
  for (int i = 0; i < n; ++i)
    if ((s[i] & 0xC0) != 0x80) ++chars;
  return chars;
}

// vx_fit_text(v, n): v for a varchar(n) / char(n) column. Blanks beyond n are cut, as SQL
// Server cuts them; any other character beyond n is error 8152.
void FitText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  const sqlite3_int64 max = sqlite3_value_int64(argv[1]);
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const unsigned char* raw = sqlite3_value_text(v);
  const int n = sqlite3_value_bytes(v);
  if (!raw || n <= max || static_cast<sqlite3_int64>(CharCount(raw, n)) <= max) {
    sqlite3_result_value(ctx, v);
    return;
  }
  // Byte offset of character number max.
  sqlite3_int64 chars = 0;
  int cut = 0;
  for (; cut < n; ++cut)
    if ((raw[cut] & 0xC0) != 0x80 && chars++ == max) break;
  for (int k = cut; k < n; ++k) {
    if (raw[k] != ' ') {
      ResultError(ctx, 8152, "String or binary data would be truncated.");
      return;
    }
  }
  sqlite3_result_text(ctx, reinterpret_cast<const char*>(raw), cut, SQLITE_TRANSIENT);
}

bool IntRange(const std::string& type, sqlite3_int64& low, sqlite3_int64& high) {
  if (type == "tinyint") {
    low = 0, high = 255;
  } else if (type == "smallint") {
    low = INT16_MIN, high = INT16_MAX;
  } else if (type == "int") {
    low = INT32_MIN, high = INT32_MAX;
  } else {
    return false;
  }
  return true;
}

void Overflow(sqlite3_context* ctx, const std::string& type, const std::string& value) {
  ResultError(ctx, 220,
              "Arithmetic overflow error for data type " + type + ", value = " + value + ".");
}

// vx_fit_int(v, 'tinyint'): v for an integer column, converted as SQL Server converts it.
void FitInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  const std::string type = ValueText(argv[1]);
  sqlite3_int64 i = 0;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return;
    case SQLITE_INTEGER:
      i = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT: {
      // A number with a fraction loses it, as SQL Server converts one to an integer.
      const double d = std::trunc(sqlite3_value_double(v));
      if (!(d >= -9.2e18 && d <= 9.2e18)) {
        char b[40];
        std::snprintf(b, sizeof b, "%.15g", sqlite3_value_double(v));
        Overflow(ctx, type == "bit" ? "bigint" : type, b);
        return;
      }
      i = static_cast<sqlite3_int64>(d);
      break;
    }
    default: {
      const std::string s = ValueText(v);
      bool isInt = true;
      double d = 0;
      if (!TextNumber(s, isInt, i, d) || !isInt) {
        if (type == "bit" &&
            (strcasecmp(s.c_str(), "true") == 0 || strcasecmp(s.c_str(), "false") == 0)) {
          sqlite3_result_int(ctx, strcasecmp(s.c_str(), "true") == 0);
          return;
        }
        ResultError(ctx, 245,
                    "Conversion failed when converting the varchar value '" + s +
                        "' to data type " + type + ".");
        return;
      }
    }
  }
  if (type == "bit") {
    sqlite3_result_int(ctx, i != 0);
    return;
  }
  sqlite3_int64 low, high;
  if (IntRange(type, low, high) && (i < low || i > high)) {
    Overflow(ctx, type, std::to_string(i));
    return;
  }
  sqlite3_result_int64(ctx, i);
}

// vx_fit_number(v, precision, scale, 'decimal'): v for a decimal(p, s) column (rounded to
// its scale) or, with precision -1, for a float, real or money column.
void FitNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  const sqlite3_int64 precision = sqlite3_value_int64(argv[1]);
  const sqlite3_int64 scale = sqlite3_value_int64(argv[2]);
  const std::string type = ValueText(argv[3]);
  double d = 0;
  bool isInt = false;
  sqlite3_int64 i = 0;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return;
    case SQLITE_INTEGER:
      isInt = true;
      i = sqlite3_value_int64(v);
      d = static_cast<double>(i);
      break;
    case SQLITE_FLOAT:
      d = sqlite3_value_double(v);
      break;
    default: {
      const std::string s = ValueText(v);
      if (!TextNumber(s, isInt, i, d)) {
        ResultError(ctx, 8114, "Error converting data type varchar to " + type + ".");
        return;
      }
      if (isInt) d = static_cast<double>(i);
    }
  }
  if (precision > 0) {
    // Rounded to the scale first, as SQL Server rounds; then it must fit the precision.
    if (!isInt) {
      const double f = std::pow(10.0, static_cast<double>(scale));
      d = std::round(d * f) / f;
    }
    if (!(std::fabs(d) < std::pow(10.0, static_cast<double>(precision - scale)))) {
      ResultError(ctx, 8115,
                  "Arithmetic overflow error converting " +
                      std::string(sqlite3_value_type(v) == SQLITE_TEXT ? "varchar" : "numeric") +
                      " to data type numeric.");
      return;
    }
  }
  if (isInt)
    sqlite3_result_int64(ctx, i);
  else
    sqlite3_result_double(ctx, d);
}

std::string Pad2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// A stored date in one of SQL Server's convert styles.
bool DateStyle(const char* s, int style, std::string& out) {
  const double serial = StoredDateSerial(s);
  DateParts p = SplitDate(serial);
  const int ms = (s[20] - '0') * 100 + (s[21] - '0') * 10 + (s[22] - '0');
  const std::string yyyy = std::to_string(p.year);
  const std::string mon = kMonths[p.month - 1];
  const std::string hms = Pad2(p.hour) + ":" + Pad2(p.minute) + ":" + Pad2(p.second);
  auto ampm = [&] {
    int h = p.hour % 12;
    if (h == 0) h = 12;
    std::string hs = std::to_string(h);
    if (hs.size() < 2) hs = " " + hs;
    return hs + ":" + Pad2(p.minute) + (p.hour < 12 ? "AM" : "PM");
  };
  std::string day = std::to_string(p.day);
  if (day.size() < 2) day = " " + day;
  switch (style) {
    case 0:
    case 100:
      out = mon + " " + day + " " + yyyy + " " + ampm();
      return true;
    case 101:
      out = Pad2(p.month) + "/" + Pad2(p.day) + "/" + yyyy;
      return true;
    case 103:
      out = Pad2(p.day) + "/" + Pad2(p.month) + "/" + yyyy;
      return true;
    case 104:
      out = Pad2(p.day) + "." + Pad2(p.month) + "." + yyyy;
      return true;
    case 105:
      out = Pad2(p.day) + "-" + Pad2(p.month) + "-" + yyyy;
      return true;
    case 106:
      out = Pad2(p.day) + " " + mon + " " + yyyy;
      return true;
    case 107:
      out = mon + " " + Pad2(p.day) + ", " + yyyy;
      return true;
    case 108:
      out = hms;
      return true;
    case 112:
      out = yyyy + Pad2(p.month) + Pad2(p.day);
      return true;
    case 113:
      out = Pad2(p.day) + " " + mon + " " + yyyy + " " + hms + ":" + std::string(s + 20, 3);
      return true;
    case 120:
      out = yyyy + "-" + Pad2(p.month) + "-" + Pad2(p.day) + " " + hms;
      return true;
    case 121:
      out = std::string(s, 23);
      return true;
    default:
      (void)ms;
      return false;
  }
}

std::string NumberText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", sqlite3_value_double(v));
    return b;
  }
  return ValueText(v);
}

void Convert(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool tryOnly) {
  std::string type = ValueText(argv[0]);
  long length = -1;
  const std::size_t paren = type.find('(');
  if (paren != std::string::npos) {
    const std::string args = type.substr(paren + 1, type.size() - paren - 2);
    length = args == "max" ? -1 : std::atol(args.c_str());
    type = type.substr(0, paren);
  }
  sqlite3_value* v = argv[1];
  const int style = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  auto fail = [&](int number, const std::string& message) {
    if (tryOnly)
      sqlite3_result_null(ctx);
    else
      ResultError(ctx, number, message);
  };
  if (type == "varchar" || type == "nvarchar" || type == "char" || type == "nchar" ||
      type == "text" || type == "ntext") {
    std::string out;
    const unsigned char* raw = sqlite3_value_text(v);
    if (sqlite3_value_type(v) == SQLITE_TEXT && raw && IsStoredDate(raw, sqlite3_value_bytes(v))) {
      if (!DateStyle(reinterpret_cast<const char*>(raw), style, out)) {
        fail(281, std::to_string(style) +
                      " is not a valid style number when converting from datetime to a "
                      "character string.");
        return;
      }
    } else {
      out = NumberText(v);
    }
    // CONVERT without a length means 30 characters.
    if (type != "text" && type != "ntext") {
      const long max = length > 0 ? length : (paren == std::string::npos ? 30 : -1);
      if (max > 0) {
        // Count characters, not bytes.
        long chars = 0;
        std::size_t k = 0;
        for (; k < out.size(); ++k) {
          if ((static_cast<unsigned char>(out[k]) & 0xC0) != 0x80) {
            if (chars == max) break;
            ++chars;
          }
        }
        out.resize(k);
      }
    }
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    return;
  }
  if (type == "int" || type == "bigint" || type == "smallint" || type == "tinyint" ||
      type == "bit") {
    bool isInt = true;
    sqlite3_int64 i = 0;
    double d = 0;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
      i = sqlite3_value_int64(v);
    } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
      i = static_cast<sqlite3_int64>(std::trunc(sqlite3_value_double(v)));
    } else {
      const std::string s = ValueText(v);
      if (!TextNumber(s, isInt, i, d) || !isInt) {
        if (type == "bit" &&
            (strcasecmp(s.c_str(), "true") == 0 || strcasecmp(s.c_str(), "false") == 0)) {
          sqlite3_result_int(ctx, strcasecmp(s.c_str(), "true") == 0);
          return;
        }
        fail(245, "Conversion failed when converting the varchar value '" + s + "' to data type " +
                      type + ".");
        return;
      }
    }
    if (type == "bit") i = i != 0;
    if (type == "int" && (i < INT32_MIN || i > INT32_MAX)) {
      fail(8115, "Arithmetic overflow error converting expression to data type int.");
      return;
    }
    if ((type == "tinyint" && (i < 0 || i > 255)) ||
        (type == "smallint" && (i < INT16_MIN || i > INT16_MAX))) {
      fail(220, "Arithmetic overflow error for data type " + type +
                    ", value = " + std::to_string(i) + ".");
      return;
    }
    sqlite3_result_int64(ctx, i);
    if (type == "bigint") sqlite3_result_subtype(ctx, kBigintSubtype);
    return;
  }
  if (type == "float" || type == "real" || type == "decimal" || type == "numeric" ||
      type == "money") {
    double value = 0;
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
      value = sqlite3_value_double(v);
    } else {
      bool isInt;
      sqlite3_int64 i = 0;
      double d = 0;
      const std::string s = ValueText(v);
      if (!TextNumber(s, isInt, i, d)) {
        fail(8114, "Error converting data type varchar to " + type + ".");
        return;
      }
      value = isInt ? static_cast<double>(i) : d;
    }
    // decimal(p, s): rounded to s places, and at most p - s digits before the point.
    if ((type == "decimal" || type == "numeric") && paren != std::string::npos) {
      const std::size_t comma = ValueText(argv[0]).find(',');
      const long scale =
          comma == std::string::npos ? 0 : std::atol(ValueText(argv[0]).c_str() + comma + 1);
      const double unit = std::pow(10.0, static_cast<double>(scale));
      value = std::round(value * unit) / unit;
      if (length > 0 && std::fabs(value) >= std::pow(10.0, static_cast<double>(length - scale))) {
        fail(8115, "Arithmetic overflow error converting numeric to data type numeric.");
        return;
      }
    }
    sqlite3_result_double(ctx, value);
    return;
  }
  if (type == "datetime" || type == "smalldatetime" || type == "date" || type == "datetime2") {
    std::string out;
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
      switch (ReadSqlDate(ValueText(v), out)) {
        case DateRead::Ok:
          break;
        case DateRead::OutOfRange:
          fail(242, kOutOfRangeText);
          return;
        case DateRead::NotADate:
          fail(241, kNotADate);
          return;
      }
    } else if (DaysToStored(sqlite3_value_double(v), out) != DateRead::Ok) {
      fail(8115, kOutOfRangeNumber);
      return;
    }
    if (type == "date") out = out.substr(0, 10) + " 00:00:00.000";
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    return;
  }
  ResultError(ctx, 40000, "The embedded engine does not support CONVERT to " + type + ".");
}

// replace(text, pattern, by) matching the pattern as the default collation compares: without
// regard to case ('aAa' with 'a' by 'x' gives 'xxx'), with accents.
void Replace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int k = 0; k < 3; ++k)
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
      sqlite3_result_null(ctx);
      return;
    }
  const std::string text = ValueText(argv[0]), pattern = ValueText(argv[1]),
                    by = ValueText(argv[2]);
  std::vector<char32_t> t, p;
  std::vector<std::size_t> tAt, pAt;
  CodePoints(text, t, tAt);
  CodePoints(pattern, p, pAt);
  if (p.empty()) {
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return;
  }
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    bool match = i + p.size() <= t.size();
    for (std::size_t k = 0; match && k < p.size(); ++k)
      match = FoldCase(t[i + k]) == FoldCase(p[k]);
    if (match) {
      out += by;
      i += p.size();
    } else {
      out.append(text, tAt[i], tAt[i + 1] - tAt[i]);
      ++i;
    }
  }
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void ConvertFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Convert(ctx, argc, argv, false);
}
void TryConvertFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Convert(ctx, argc, argv, true);
}

// Characters of UTF-8 text, as byte offsets of each character's start.
std::vector<std::size_t> CharStarts(const std::string& s) {
  std::vector<std::size_t> r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) r.push_back(i);
  return r;
}

void Len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string s = NumberText(argv[0]);
  while (!s.empty() && s.back() == ' ') s.pop_back();  // LEN ignores trailing blanks
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(CharStarts(s).size()));
}

void LeftRight(sqlite3_context* ctx, sqlite3_value** argv, bool left) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string s = NumberText(argv[0]);
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  if (n < 0) {
    ResultError(ctx, 536,
                std::string("Invalid length parameter passed to the ") + (left ? "left" : "right") +
                    " function.");
    return;
  }
  const auto starts = CharStarts(s);
  const std::size_t count = starts.size();
  const std::size_t take =
      static_cast<std::size_t>(n) < count ? static_cast<std::size_t>(n) : count;
  std::string r;
  if (left)
    r = s.substr(0, take < count ? starts[take] : s.size());
  else
    r = s.substr(take == 0 ? s.size() : starts[count - take]);
  sqlite3_result_text(ctx, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}
void Left(sqlite3_context* ctx, int, sqlite3_value** argv) { LeftRight(ctx, argv, true); }
void Right(sqlite3_context* ctx, int, sqlite3_value** argv) { LeftRight(ctx, argv, false); }

void CharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // Without regard to case, as the default collation compares (every Windows-1252 letter
  // is in the Basic Multilingual Plane, so each UTF-16 unit folds alone).
  auto folded = [](Text t) {
    for (char16_t& c : t) c = static_cast<char16_t>(FoldCase(c));
    return t;
  };
  const Text needle = folded(FromUtf8(NumberText(argv[0])));
  const Text hay = folded(FromUtf8(NumberText(argv[1])));
  sqlite3_int64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
  if (start < 1) start = 1;
  if (needle.empty()) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  const std::size_t at = hay.find(needle, static_cast<std::size_t>(start - 1));
  sqlite3_result_int64(ctx, at == Text::npos ? 0 : static_cast<sqlite3_int64>(at + 1));
}

}  // namespace

void RegisterFunctions(sqlite3* db, ScopeState* scope) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  static const Fn fns[] = {
      {"getdate", 0, GetDate, false},
      {"vx_getutcdate", 0, GetUtcDate, false},
      {"vx_datetime", 1, DateTime, true},
      {"vx_fit_text", 2, FitText, true},
      {"vx_fit_int", 2, FitInt, true},
      {"vx_fit_number", 4, FitNumber, true},
      {"vx_convert", 2, ConvertFn, true},
      {"vx_convert", 3, ConvertFn, true},
      {"vx_try_convert", 2, TryConvertFn, true},
      {"vx_try_convert", 3, TryConvertFn, true},
      {"vx_len", 1, Len, true},
      {"vx_replace", 3, Replace, true},
      {"vx_left", 2, Left, true},
      {"vx_right", 2, Right, true},
      {"vx_charindex", 2, CharIndex, true},
      {"vx_charindex", 3, CharIndex, true},
      {"vx_dateadd", 3, DateAdd, true},
      {"vx_datediff", 3, DateDiff, true},
      {"vx_datepart", 2, DatePartFn, true},
      {"vx_datename", 2, Unsupported, true},
      {"vx_raise", 2, Raise, false},
  };
  for (const Fn& f : fns)
    sqlite3_create_function_v2(db, f.name, f.args,
                               SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr,
                               f.fn, nullptr, nullptr, nullptr);
  RegisterArithmetic(db);
  sqlite3_create_function_v2(db, "scope_identity", 0, SQLITE_UTF8, scope, ScopeIdentity, nullptr,
                             nullptr, nullptr);
  RegisterCollation(db);
}

}  // namespace vexlan256::db::sqlite
