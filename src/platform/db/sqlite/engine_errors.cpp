// The embedded engine's failures under SQL Server's numbers and wording.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/db/internal.hpp"
#include "platform/db/sqlite/engine_parts.hpp"
#include "platform/db/sqlite/functions.hpp"
#include "platform/db/sqlite/translator.hpp"

namespace vexlan256::db::engine_detail {

namespace {

namespace engine_err = sqlite::engine_err;

// The third argument of each Error that Fail builds.
const char16_t* const kSource = u"vexlan256 SQLite";

// Whether `name` is declared in `sql` as a table or an alias: it appears as a word of its own
// (bare, "quoted" or [bracketed]) that is not itself a qualifier.
bool DeclaresName(std::string_view sql, std::string_view name) {
  // The cast keeps std::isalnum defined for bytes that are negative as plain char. Counting every
  // byte from 0x80 up as a word character keeps a UTF-8 name in one piece.
  auto isWordChar = [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return std::isalnum(u) || ch == '_' || ch == '@' || ch == '#' || u >= 0x80;
  };
  // Each pass skips whitespace and then takes one word, literal or single character. The scan ends
  // when nothing but whitespace is left.
  for (std::size_t at = 0; (at = sql.find_first_not_of(" \t\r\n", at)) != std::string_view::npos;) {
    std::size_t end = at;
    std::string_view word;
    if (sql[at] == '"' || sql[at] == '[' || sql[at] == '`') {
      const char close = sql[at] == '[' ? ']' : sql[at];
      end = sql.find(close, at + 1);
      if (end == std::string_view::npos) return false;
      word = sql.substr(at + 1, end - at - 1);
      ++end;
    } else if (isWordChar(sql[at])) {
      while (end < sql.size() && isWordChar(sql[end])) ++end;
      word = sql.substr(at, end - at);
    } else if (sql[at] == '\'') {
      // A doubled quote inside a literal is stepped over as a pair, so 'it''s' ends at its last
      // quote. Text in literals therefore never counts as a declared name.
      end = at + 1;
      while (end < sql.size() &&
             !(sql[end] == '\'' && (end + 1 >= sql.size() || sql[end + 1] != '\'')))
        end += sql[end] == '\'' ? 2 : 1;
      at = end + 1;
      continue;
    } else {
      at = end + 1;
      continue;
    }
    const std::size_t next = sql.find_first_not_of(" \t\r\n", end);
    // In "SELECT o.id FROM orders x" the "o" is followed by a dot, so it is only a use of the name
    // and does not count. With "FROM orders o" the second "o" does.
    const bool qualifier = next != std::string_view::npos && sql[next] == '.';
    if (!qualifier && word.size() == name.size() &&
        std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
    at = end;
  }
  return false;
}

}  // namespace

// Every mapping below relies on this not returning: without the throw, one case of the switches
// would run on into the next.
[[noreturn]] void Fail(std::int32_t number, const std::string& description) {
  throw Error(number, FromUtf8(description), kSource);
}

// SQLite's failure, under SQL Server's number for the same failure where there is one. `sql`
// is the statement that failed to prepare, where known.
[[noreturn]] void FailFromSqlite(sqlite3* db, int rc, Writing writing, std::string_view sql) {
  // The text is copied at once because SQLite may overwrite its message buffer on the next call on
  // the connection. `rc` matters only when there is no connection to ask.
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int ext = db ? sqlite3_extended_errcode(db) : rc;
  // A message of the form "vx<number>:<text>" already carries its own error number: "vx50001:Bad
  // date" is raised as 50001 with the text "Bad date".
  if (msg.rfind("vx", 0) == 0) {
    const std::size_t colon = msg.find(':');
    if (colon != std::string::npos)
      Fail(std::atoi(msg.substr(2, colon - 2).c_str()), msg.substr(colon + 1));
  }
  auto after = [&](const char* prefix) { return msg.substr(std::strlen(prefix)); };
  if (msg.rfind("no such table: ", 0) == 0)
    Fail(208, "Invalid object name '" + after("no such table: ") + "'.");
  if (msg.rfind("no such column: ", 0) == 0) {
    // A qualifier that names no table or alias of the statement is SQL Server's 4104.
    const std::string name = after("no such column: ");
    const std::size_t dot = name.rfind('.');
    std::string_view qualifier =
        std::string_view(name).substr(0, dot == std::string::npos ? 0 : dot);
    // Keeps the last part of the qualifier: "main.o.id" gives "main.o" and then "o". A bare column
    // leaves it empty and so ends as 207, as does a call without the statement text.
    qualifier = qualifier.substr(
        qualifier.rfind('.') == std::string_view::npos ? 0 : qualifier.rfind('.') + 1);
    if (!qualifier.empty() && !sql.empty() && !DeclaresName(sql, qualifier))
      Fail(4104, "The multi-part identifier \"" + name + "\" could not be bound.");
    Fail(207, "Invalid column name '" + name + "'.");
  }
  if (msg.rfind("no such function: ", 0) == 0)
    Fail(195, "'" + after("no such function: ") + "' is not a recognized built-in function name.");
  if (msg == "parser stack overflow" || msg.rfind("Expression tree is too large", 0) == 0)
    Fail(engine_err::NestedTooDeeply,
         "Some part of your SQL statement is nested too deeply (" + msg +
             "). Rewrite the query or break it up into smaller queries.");
  if (msg.find("syntax error") != std::string::npos) {
    // The offending token is what stands between the first two double quotes: near "FORM": syntax
    // error yields FORM. Without such a pair the whole message is quoted instead.
    const std::size_t q1 = msg.find('"');
    const std::size_t q2 = q1 == std::string::npos ? q1 : msg.find('"', q1 + 1);
    Fail(engine_err::Syntax, q2 != std::string::npos ? "Incorrect syntax near '" +
                                                           msg.substr(q1 + 1, q2 - q1 - 1) + "'."
                                                     : "Incorrect syntax (" + msg + ").");
  }
  // The extended code tells the kinds of constraint apart, so it is tried before the primary code.
  switch (ext) {
    case SQLITE_CONSTRAINT_NOTNULL: {
      // "NOT NULL constraint failed: table.column"
      const std::string what =
          msg.substr(msg.find(": ") == std::string::npos ? 0 : msg.find(": ") + 2);
      const std::size_t dot = what.find('.');
      const std::string table = dot == std::string::npos ? what : what.substr(0, dot);
      const std::string column = dot == std::string::npos ? what : what.substr(dot + 1);
      Fail(515, "Cannot insert the value NULL into column '" + column + "', table 'vexlan256.dbo." +
                    table + "'; column does not allow nulls. " +
                    (writing == Writing::Update ? "UPDATE" : "INSERT") + " fails.");
    }
    case SQLITE_CONSTRAINT_CHECK: {
      const std::string prefix = "CHECK constraint failed: ";
      if (msg.rfind(prefix, 0) == 0)
        if (auto f = sqlite::ReadCheckName(std::string_view(msg).substr(prefix.size())))
          Fail(f->number, f->message);
      Fail(547, "The statement conflicted with a constraint (" + msg + ").");
    }
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      Fail(2627, "Violation of a PRIMARY KEY or UNIQUE constraint (" + msg + ").");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      Fail(547, "The statement conflicted with a constraint (" + msg + ").");
    default:
      break;
  }
  switch (ext & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      Fail(1222,
           "Lock request time out period exceeded: the database is locked by another connection.");
    case SQLITE_READONLY:
      Fail(3906, "Failed to update database because the database is read-only.");
    case SQLITE_CONSTRAINT:
      Fail(547, "The statement conflicted with a constraint (" + msg + ").");
    case SQLITE_FULL:
      Fail(1105, "Could not allocate space: the disk is full.");
    default:
      Fail(-2147467259, msg);
  }
}

void RunKept(sqlite3* db, sqlite3_stmt*& st, const char* sql) {
  if (!st &&
      sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    st = nullptr;
    FailFromSqlite(db, sqlite3_errcode(db));
  }
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) FailFromSqlite(db, rc);
}

}  // namespace vexlan256::db::engine_detail
