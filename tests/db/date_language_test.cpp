// Date texts as SQL Server reads them under a login's date order, and the library's dates
// under the us_english and british logins of the embedded engine.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

#include "data_access/data_access.hpp"
#include "platform/db/internal.hpp"
#include "support/db_fixture.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256 {
namespace {

using testing::TempDatabase;

// What convert(datetime, text) gives after SET DATEFORMAT: the stored date, or the error.
std::string Read(db::Connection& c, const char* order, const std::string& text) {
  try {
    c.Open(u"SET DATEFORMAT " + FromUtf8(order));
    return ToUtf8(
        c.Open(u"SELECT convert(datetime, '" + FromUtf8(text) + u"')")->Field(0).ToText());
  } catch (const Error& e) {
    return "error " + std::to_string(e.number);
  }
}

// mdy is us_english's order and dmy british's. Results as SQL Server documents them for
// datetime: only yyyymmdd and yyyy-mm-ddThh:mm:ss read alike under every order; under a
// day-first order yyyy-mm-dd is year, day, month.
TEST(EngineDateLanguage, DateTextsReadAsUnderEachOrder) {
  TempDatabase db(false);
  auto c = db::Open(db.cs());
  struct Case {
    const char* text;
    const char* mdy;
    const char* dmy;
  } cases[] = {
      {"24/12/2026", "error 242", "2026-12-24 00:00:00.000"},
      {"12/24/2026", "2026-12-24 00:00:00.000", "error 242"},
      {"04/03/2026", "2026-04-03 00:00:00.000", "2026-03-04 00:00:00.000"},
      {"04.03.26", "2026-04-03 00:00:00.000", "2026-03-04 00:00:00.000"},
      {"2026-12-24", "2026-12-24 00:00:00.000", "error 242"},
      {"2026-03-04", "2026-03-04 00:00:00.000", "2026-04-03 00:00:00.000"},
      {"2026/03/04 10:30", "2026-03-04 10:30:00.000", "2026-04-03 10:30:00.000"},
      {"20260304", "2026-03-04 00:00:00.000", "2026-03-04 00:00:00.000"},
      {"2026-03-04T10:30:05", "2026-03-04 10:30:05.000", "2026-03-04 10:30:05.000"},
      {"04 Mar 2026", "2026-03-04 00:00:00.000", "2026-03-04 00:00:00.000"},
      {"31/31/2026", "error 242", "error 242"},
      {"4/3", "error 241", "error 241"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Read(*c, "mdy", k.text), k.mdy) << k.text;
    EXPECT_EQ(Read(*c, "dmy", k.text), k.dmy) << k.text;
  }
  // A literal compared with a date column is read in the order in force when it runs.
  c->Open(u"CREATE TABLE d (id int, at datetime)");
  c->Open(u"INSERT INTO d VALUES (1, '20260403')");
  c->Open(u"SET DATEFORMAT dmy");
  EXPECT_EQ(c->Open(u"SELECT count(*) FROM d WHERE at = '2026-03-04'")->Field(0).ToLong(), 1);
  c->Open(u"SET DATEFORMAT ymd");
  EXPECT_EQ(c->Open(u"SELECT count(*) FROM d WHERE at = '2026-03-04'")->Field(0).ToLong(), 0);
  EXPECT_EQ(Read(*c, "xyz", "20260304"), "error 2741");
  c->Close();
}

// Under either login the library's connections read a caller's date text in the site's
// short date order (dd/mm/yyyy here), and db/sample.sql stores the dates it means.
TEST(EngineDateLanguage, EveryLoginStoresTheDateMeant) {
  TempDatabase reference;  // the sample as loaded without a login language
  const char* dates =
      "SELECT (SELECT group_concat(date_of_birth) FROM individual) || '|' || "
      "(SELECT group_concat(valid_to) FROM lookup WHERE valid_to IS NOT NULL) || '|' || "
      "(SELECT group_concat(start_date || end_date) FROM ind_programme) || '|' || "
      "(SELECT group_concat(start_date || end_date) FROM ind_period) || '|' || "
      "(SELECT group_concat(start_date || end_date) FROM ind_cpd)";
  auto stored = [&](const std::string& path) {
    sqlite3* raw = nullptr;
    testing::OpenSqlite(path, &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, dates, -1, &st, nullptr);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return out;
  };
  const std::string meant = stored(reference.path());
  ASSERT_NE(meant.find("1961-04-17"), std::string::npos);
  ASSERT_NE(meant.find("2024-03-04"), std::string::npos);
  for (const char16_t* language : {u"us_english", u"british"}) {
    TempDatabase db(false);
    const Text cs = db.cs() + u";Language=" + language;
    auto c = db::Open(cs);
    std::ifstream in(db::ScriptDirectory() + "/sample.sql");
    db::RunScript(*c, FromUtf8(std::string(std::istreambuf_iterator<char>(in), {})));
    c->Close();
    EXPECT_EQ(stored(db.path()), meant) << ToUtf8(language);
    ExecuteSql(u"UPDATE telephone SET valid_from = '24/12/2026', valid_to = '04/03/2027'", cs);
    auto rows = db::Open(cs)->Open(u"SELECT valid_from, valid_to FROM telephone");
    EXPECT_EQ(rows->Field(0).ToDate(), DateSerial(2026, 12, 24)) << ToUtf8(language);
    EXPECT_EQ(rows->Field(1).ToDate(), DateSerial(2027, 3, 4)) << ToUtf8(language);
    db::ClearPool();
  }
  EXPECT_THROW(db::Open(reference.cs() + u";Language=klingon"), Error);
}

}  // namespace
}  // namespace vexlan256
