// SQL Server's date functions (DATEADD, DATEDIFF, DATEPART) as SQLite functions.
#include <sqlite3.h>

#include <cmath>
#include <string>

#include "platform/db/sqlite/functions.hpp"
#include "platform/db/sqlite/functions_parts.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::db::sqlite {

using namespace detail;

namespace {

std::string QuotedName(const std::string& s) {
  std::string r;
  r.reserve(s.size() + 2);
  r += '\'';
  r += s;
  r += '\'';
  return r;
}

// Date parts as SQL Server names and abbreviates them.
int DatePart(const std::string& p) {
  if (p == "year" || p == "yy" || p == "yyyy") return 0;
  if (p == "month" || p == "mm" || p == "m") return 1;
  if (p == "day" || p == "dd" || p == "d") return 2;
  if (p == "hour" || p == "hh") return 3;
  if (p == "minute" || p == "mi" || p == "n") return 4;
  if (p == "second" || p == "ss" || p == "s") return 5;
  if (p == "weekday" || p == "dw") return 6;
  if (p == "dayofyear" || p == "dy" || p == "y") return 7;
  return -1;
}

bool DateArg(sqlite3_context* ctx, sqlite3_value* v, double& serial) {
  std::string stored;
  if (!ToStoredDate(ctx, v, stored)) return false;
  serial = StoredDateSerial(stored.c_str());
  return true;
}

}  // namespace

namespace detail {

void DateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const int part = DatePart(ValueText(argv[0]));
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  double serial;
  if (!DateArg(ctx, argv[2], serial)) return;
  DateParts p = SplitDate(serial);
  const double time = serial - std::floor(serial);
  switch (part) {
    case 0:
    case 1: {
      long months = p.month - 1 + (part == 0 ? n * 12 : n);
      const double years = std::floor(static_cast<double>(months) / 12.0);
      int y = p.year + static_cast<int>(years);
      int m = static_cast<int>(static_cast<double>(months) - years * 12) + 1;
      int d = p.day;
      while (d > 28 && !ValidDay(y, m, d)) --d;
      serial = DateSerial(y, m, d) + time;
      break;
    }
    case 2:
    case 6:
    case 7:
      serial += static_cast<double>(n);
      break;
    case 3:
      serial += static_cast<double>(n) / 24.0;
      break;
    case 4:
      serial += static_cast<double>(n) / 1440.0;
      break;
    case 5:
      serial += static_cast<double>(n) / 86400.0;
      break;
    default:
      ResultError(ctx, 155,
                  QuotedName(ValueText(argv[0])) + " is not a recognized dateadd option.");
      return;
  }
  std::string r;
  if (DaysToStored(serial - 2.0, r) != DateRead::Ok) {
    ResultError(ctx, 517, "Adding a value to a 'datetime' column caused an overflow.");
    return;
  }
  sqlite3_result_text(ctx, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void DateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const int part = DatePart(ValueText(argv[0]));
  double a, b;
  if (!DateArg(ctx, argv[1], a) || !DateArg(ctx, argv[2], b)) return;
  DateParts pa = SplitDate(a), pb = SplitDate(b);
  // DATEDIFF counts boundaries crossed, not elapsed units.
  auto secs = [](double s) { return static_cast<sqlite3_int64>(std::llround(s * 86400.0)); };
  sqlite3_int64 r;
  switch (part) {
    case 0:
      r = pb.year - pa.year;
      break;
    case 1:
      r = (pb.year - pa.year) * 12 + (pb.month - pa.month);
      break;
    case 2:
    case 6:
    case 7:
      r = static_cast<sqlite3_int64>(std::floor(b) - std::floor(a));
      break;
    case 3:
      r = secs(b) / 3600 - secs(a) / 3600;
      break;
    case 4:
      r = secs(b) / 60 - secs(a) / 60;
      break;
    case 5:
      r = secs(b) - secs(a);
      break;
    default:
      ResultError(ctx, 155,
                  QuotedName(ValueText(argv[0])) + " is not a recognized datediff option.");
      return;
  }
  sqlite3_result_int64(ctx, r);
}

void DatePartFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  double s;
  if (!DateArg(ctx, argv[1], s)) return;
  DateParts p = SplitDate(s);
  int r;
  switch (DatePart(ValueText(argv[0]))) {
    case 0:
      r = p.year;
      break;
    case 1:
      r = p.month;
      break;
    case 2:
      r = p.day;
      break;
    case 3:
      r = p.hour;
      break;
    case 4:
      r = p.minute;
      break;
    case 5:
      r = p.second;
      break;
    case 6:
      r = p.weekday;
      break;
    case 7:
      r = static_cast<int>(std::floor(s) - DateSerial(p.year, 1, 1)) + 1;
      break;
    default:
      ResultError(ctx, 155,
                  QuotedName(ValueText(argv[0])) + " is not a recognized datepart option.");
      return;
  }
  sqlite3_result_int(ctx, r);
}

void Unsupported(sqlite3_context* ctx, int, sqlite3_value**) {
  ResultError(ctx, 40000, "The embedded engine does not support DATENAME.");
}

}  // namespace detail

}  // namespace vexlan256::db::sqlite
