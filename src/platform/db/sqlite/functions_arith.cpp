// SQL Server's arithmetic operators as SQLite functions: + joins texts and adds numbers, a
// number added to a date adds days, a divisor of 0 fails.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/db/sqlite/functions.hpp"
#include "platform/db/sqlite/functions_parts.hpp"

namespace vexlan256::db::sqlite::detail {

// A text read as a number, as SQL Server converts varchar to int or float.
bool TextNumber(const std::string& s, bool& isInt, sqlite3_int64& i, double& d) {
  std::string t = s;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  std::size_t b = 0;
  while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
  t = t.substr(b);
  if (t.empty()) {
    // SQL Server converts the empty text to 0.
    isInt = true;
    i = 0;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (*end == '\0' && errno == 0) {
    isInt = true;
    i = v;
    return true;
  }
  end = nullptr;
  d = std::strtod(t.c_str(), &end);
  if (*end == '\0' && t.find_first_of("xXnN") == std::string::npos) {
    isInt = false;
    return true;
  }
  return false;
}

namespace {

// a + b: texts are joined, numbers added, null gives null; a date plus a number adds days.
bool FitsInt(sqlite3_int64 x) { return x >= INT32_MIN && x <= INT32_MAX; }

// One operand of a + chain: a value read from SQLite or a step's result.
struct Operand {
  int type = SQLITE_NULL;
  sqlite3_int64 i = 0;
  double d = 0;
  std::string s;
};

void Read(sqlite3_value* v, Operand& o) {
  o.type = sqlite3_value_type(v);
  if (o.type == SQLITE_INTEGER)
    o.i = sqlite3_value_int64(v);
  else if (o.type == SQLITE_FLOAT)
    o.d = sqlite3_value_double(v);
  else if (o.type == SQLITE_TEXT || o.type == SQLITE_BLOB)
    o.s = ValueText(v);
}

bool IsText(const Operand& o) { return o.type == SQLITE_TEXT || o.type == SQLITE_BLOB; }

bool OperandNumber(sqlite3_context* ctx, const Operand& o, bool& isInt, sqlite3_int64& i, double& d,
                   const char* targetType) {
  if (o.type == SQLITE_INTEGER) {
    isInt = true;
    i = o.i;
  } else if (o.type == SQLITE_FLOAT) {
    isInt = false;
    d = o.d;
  } else if (!TextNumber(o.s, isInt, i, d)) {
    ResultError(ctx, 245,
                "Conversion failed when converting the varchar value '" + o.s + "' to data type " +
                    targetType + ".");
    return false;
  }
  return true;
}

// acc = acc + b, one step of SQL Server's +; false with the error set when it fails.
bool AddStep(sqlite3_context* ctx, Operand& a, const Operand& b) {
  if (a.type == SQLITE_NULL || b.type == SQLITE_NULL) {
    a.type = SQLITE_NULL;
    return true;
  }
  const bool ta = IsText(a);
  const bool tb = IsText(b);
  if (ta && tb) {
    a.s += b.s;
    a.type = SQLITE_TEXT;
    return true;
  }
  if (ta != tb) {
    const Operand& text = ta ? a : b;
    const Operand& num = ta ? b : a;
    if (IsStoredDate(reinterpret_cast<const unsigned char*>(text.s.data()),
                     static_cast<int>(text.s.size()))) {
      const double serial = StoredDateSerial(text.s.c_str()) +
                            (num.type == SQLITE_INTEGER ? static_cast<double>(num.i) : num.d);
      std::string r;
      if (DaysToStored(serial - 2.0, r) != DateRead::Ok) {
        ResultError(ctx, 517, "Adding a value to a 'datetime' column caused an overflow.");
        return false;
      }
      a.type = SQLITE_TEXT;
      a.s = std::move(r);
      return true;
    }
  }
  bool ia = true, ib = true;
  sqlite3_int64 xa = 0, xb = 0;
  double da = 0, db = 0;
  const char* target = ((ta ? b : a).type == SQLITE_FLOAT) ? "float" : "int";
  if (!OperandNumber(ctx, a, ia, xa, da, target)) return false;
  if (!OperandNumber(ctx, b, ib, xb, db, target)) return false;
  a.s.clear();
  if (ia && ib) {
    sqlite3_int64 r;
    if (__builtin_add_overflow(xa, xb, &r)) {
      ResultError(ctx, 8115,
                  "Arithmetic overflow error converting expression to data type bigint.");
      return false;
    }
    // Integers carry no declared type here; two in int's range are taken as int, whose sum
    // SQL Server keeps in int (the schema has no bigint columns).
    if (FitsInt(xa) && FitsInt(xb) && !FitsInt(r)) {
      ResultError(ctx, 8115, "Arithmetic overflow error converting expression to data type int.");
      return false;
    }
    a.type = SQLITE_INTEGER;
    a.i = r;
    return true;
  }
  a.type = SQLITE_FLOAT;
  a.d = (ia ? static_cast<double>(xa) : da) + (ib ? static_cast<double>(xb) : db);
  return true;
}

// A chain's terms held for a later vx_add: the translator groups chains longer than a
// function takes arguments as vx_add(vx_terms(...), vx_terms(...), ...), only two or
// three calls deep, and the fold still runs left to right over every term.
const char* const kTermsType = "vx_terms";
using Terms = std::vector<Operand>;

void Gather(sqlite3_value* v, Terms& out) {
  if (auto* held = static_cast<Terms*>(sqlite3_value_pointer(v, kTermsType))) {
    out.insert(out.end(), held->begin(), held->end());
    return;
  }
  out.emplace_back();
  Read(v, out.back());
}

}  // namespace

void HoldTerms(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* terms = new Terms();
  for (int k = 0; k < argc; ++k) Gather(argv[k], *terms);
  sqlite3_result_pointer(ctx, terms, kTermsType, [](void* p) { delete static_cast<Terms*>(p); });
}

// a + b + c ...: folded left to right, each step as SQL Server's + of two operands.
void Add(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Terms terms;
  for (int k = 0; k < argc; ++k) Gather(argv[k], terms);
  if (terms.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  Operand acc = std::move(terms[0]);
  for (std::size_t k = 1; k < terms.size() && acc.type != SQLITE_NULL; ++k)
    if (!AddStep(ctx, acc, terms[k])) return;
  switch (acc.type) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      break;
    case SQLITE_INTEGER:
      sqlite3_result_int64(ctx, acc.i);
      break;
    case SQLITE_FLOAT:
      sqlite3_result_double(ctx, acc.d);
      break;
    case SQLITE_BLOB:
      sqlite3_result_blob(ctx, acc.s.data(), static_cast<int>(acc.s.size()), SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_result_text(ctx, acc.s.c_str(), static_cast<int>(acc.s.size()), SQLITE_TRANSIENT);
  }
}

// The right operand of / and %: itself, or SQL Server's error when it is 0.
void Divisor(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  const int type = sqlite3_value_numeric_type(v);
  if ((type == SQLITE_INTEGER && sqlite3_value_int64(v) == 0) ||
      (type == SQLITE_FLOAT && sqlite3_value_double(v) == 0.0)) {
    ResultError(ctx, 8134, "Divide by zero error encountered.");
    return;
  }
  sqlite3_result_value(ctx, v);
}

}  // namespace vexlan256::db::sqlite::detail
