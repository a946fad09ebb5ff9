// The embedded engine behaves as SQL Server does for what the library sends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/internal.hpp"
#include "platform/db/sqlite/translator.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

using Engine = SampleDbTest;

Text Str(const Variant& v) { return v.ToTextOrEmpty(); }

TEST_F(Engine, DialectExpressionsGiveSqlServerResults) {
  struct Row {
    const char16_t* sql;
    const char16_t* expected;
  };
  const Row rows[] = {
      // + joins texts, adds numbers, and a null makes the whole null.
      {u"SELECT 'a' + 'b' + 'c'", u"abc"},
      {u"SELECT 1 + 2 * 3", u"7"},
      {u"SELECT isNull(std_code,'') + '|' + isNull(extension,'') FROM telephone WHERE "
       u"telephone_ref = 1",
       u"0113|"},
      {u"SELECT isNull(NULL + 'x', 'null')", u"null"},
      {u"SELECT '5' + 1", u"6"},
      {u"SELECT surname + ', ' + title FROM individual WHERE individual_ref = 2", u"O'Connor, Mr"},
      {u"SELECT CASE WHEN 1 = 1 THEN 'x' + 'y' ELSE 'z' END", u"xy"},
      // isNull of a number column turns the replacement into a number, as SQL Server does.
      {u"SELECT isNull(region1, '') FROM location WHERE location_ref = 1", u"0"},
      {u"SELECT convert(varchar, start_date, 106) FROM ind_programme", u"01 Jan 2024"},
      {u"SELECT convert(varchar(6), start_date, 106) FROM ind_programme", u"01 Jan"},
      {u"SELECT convert(int, '42')", u"42"},
      // Text comparison ignores letter case; literals and bracketed names stay as written.
      {u"SELECT count(*) FROM individual WHERE surname = 'HOLLIS'", u"1"},
      {u"SELECT count(*) FROM lookup WHERE lookup_code like 'fax%'", u"2"},
      {u"SELECT 'isNull(a, b) + getdate()'", u"isNull(a, b) + getdate()"},
      {u"SELECT [surname] FROM [individual] WHERE [individual_ref] = 1", u"Hollis"},
      {u"SELECT count(*) FROM lookup WHERE valid_to IS null", u"31"},
      {u"SELECT count(*) FROM lookup WHERE valid_to >= GETDATE()", u"0"},
      {u"SELECT count(*) FROM lookup WHERE valid_to < getDate()", u"1"},
      {u"SELECT TOP 1 surname FROM individual ORDER BY surname DESC", u"Raman"},
      {u"SELECT data_type FROM information_schema.columns WHERE table_name = 'contact' AND "
       u"column_name = 'valid_to'",
       u"datetime"},
      {u"SELECT data_type FROM INFORMATION_SCHEMA.COLUMNS WHERE table_name = 'Individual' AND "
       u"column_name = 'SURNAME'",
       u"varchar"},
      {u"SELECT data_type FROM information_schema.columns WHERE table_name = 'member' AND "
       u"column_name = 'member_ref'",
       u"int"},
      {u"SELECT len('ab  ') + 0", u"2"},
      {u"SELECT left('abcdef', 2) + right('abcdef', 2)", u"abef"},
      {u"SELECT charindex('B', 'abc')", u"2"},
      {u"SELECT N'caf\u00e9'", u"caf\u00e9"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToUtf8(r.sql));
    try {
      EXPECT_EQ(ToUtf8(Str(Scalar(r.sql))), ToUtf8(r.expected));
    } catch (const Error& e) {
      ADD_FAILURE() << ToUtf8(e.description);
    }
  }
}

// Long statements: a long IN list gives its result; a sum or concatenation of any length
// folds left to right as SQL Server's + does (converting, failing or giving null at the
// step it reaches); one nested deeper than the engine takes (2,000 parentheses) fails
// with SQL Server's error for it.
TEST_F(Engine, LongStatementsRunAndTooDeepOnesAreRefusedByName) {
  std::string in = "SELECT count(*) FROM location WHERE location_ref IN (0";
  for (int i = 1; i <= 40000; ++i) in += "," + std::to_string(i);
  EXPECT_EQ(Str(Scalar(FromUtf8(in + ")"))), Str(Scalar(u"SELECT count(*) FROM location")));
  // SELECT first + term + term ... + last, `terms` terms in all; `middle`, when
  // given, replaces the term at terms / 2.
  auto chain = [](int terms, const std::string& first, const std::string& term,
                  const std::string& last, const std::string& middle = "") {
    std::string s = "SELECT " + first;
    for (int i = 2; i < terms; ++i) s += "+" + (i == terms / 2 && !middle.empty() ? middle : term);
    return FromUtf8(s + "+" + last);
  };
  struct Row {
    int terms;
    const char* first;
    const char* term;
    const char* last;
    const char* middle;
    const char* expected;  // "#245" for that error
  };
  std::vector<Row> rows;
  for (int n : {34, 200, 20000}) {
    rows.push_back({n, "1", "1", "1", "", nullptr});           // n
    rows.push_back({n, "1", "'1'", "1", "", nullptr});         // int wins: n
    rows.push_back({n, "1", "1", "'x'", "", "#245"});          // 'x' as int
    rows.push_back({n, "1", "1", "1", "NULL", "NULL"});        // null in the middle
    rows.push_back({n, "'a'", "'a'", "'a'", "NULL", "NULL"});  // in a text too
    rows.push_back({n, "1", "1.5", "1", "", nullptr});         // float
    rows.push_back({n, "1", "1", "1", "'y'", "#245"});         // fails midway
  }
  for (const Row& r : rows) {
    const Text sql = chain(r.terms, r.first, r.term, r.last, r.middle);
    SCOPED_TRACE(std::to_string(r.terms) + " " + r.first + r.term + r.last + r.middle);
    std::string expected = r.expected ? r.expected : "";
    if (!r.expected && std::string(r.term) == "1.5")
      expected = std::to_string(2 + (r.terms - 2) * 3 / 2) + ((r.terms - 2) % 2 ? ".5" : "");
    else if (!r.expected)
      expected = std::to_string(r.terms);
    try {
      const Variant v = Scalar(sql);
      EXPECT_EQ(v.IsNull() ? std::string("NULL") : ToUtf8(Str(v)), expected);
    } catch (const Error& e) {
      EXPECT_EQ("#" + std::to_string(e.number), expected) << ToUtf8(e.description);
    }
  }
  // Texts join whole; texts before a number turn it to text first, then the number wins.
  for (int n : {34, 200}) {
    EXPECT_EQ(ToUtf8(Str(Scalar(chain(n, "'a'", "'a'", "'a'")))), std::string(n, 'a'));
    EXPECT_EQ(ToUtf8(Str(Scalar(chain(n, "'1'", "'0'", "'2'")))),
              "1" + std::string(n - 2, '0') + "2");
  }
  // Runs of + around - and * keep SQL Server's order and precedence.
  EXPECT_EQ(Str(Scalar(u"SELECT '1' + '2' + 3 - 4 + '5'")), u"16");
  EXPECT_EQ(Str(Scalar(u"SELECT '1' + (2 + 3) + '4'")), u"10");
  EXPECT_EQ(Str(Scalar(u"SELECT 1 + 2 * 3 - 4 + 5")), u"8");
  // Runs with - and chains of * / fold left to right at any length as well, * / before + -.
  for (int n : {200, 20000}) {
    std::string mixed = "SELECT 0", product = "SELECT 1", both = "SELECT 0";
    for (int i = 1; i < n; ++i) {
      mixed += i % 2 ? "+3" : "-1";
      product += i % 2 ? "*3" : "/3";
      both += i % 2 ? "+2*3" : "-10/5";
    }
    EXPECT_EQ(Str(Scalar(FromUtf8(mixed))), FromUtf8(std::to_string(n / 2 * 3 - (n - 1) / 2)));
    EXPECT_EQ(Str(Scalar(FromUtf8(product))), n % 2 ? u"1" : u"3");
    EXPECT_EQ(Str(Scalar(FromUtf8(both))), FromUtf8(std::to_string(n / 2 * 6 - (n - 1) / 2 * 2)));
  }
  EXPECT_EQ(Str(Scalar(u"SELECT 'a' + town + '/' + county FROM location WHERE location_ref = 1")),
            u"a" + Str(Scalar(u"SELECT town FROM location WHERE location_ref = 1")) + u"/" +
                Str(Scalar(u"SELECT county FROM location WHERE location_ref = 1")));
  try {
    Scalar(FromUtf8("SELECT " + std::string(2000, '(') + "1" + std::string(2000, ')')));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 191);
    EXPECT_NE(e.description.find(u"nested too deeply"), Text::npos) << ToUtf8(e.description);
  }
  EXPECT_EQ(Str(Scalar(chain(3, "1", "1", "1"))), u"3");  // the depth count starts afresh
}

TEST_F(Engine, DatesComeBackAsDatesAndAcceptSqlServerForms) {
  Variant v = Scalar(u"SELECT valid_from FROM contact WHERE contact_ref = 1");
  ASSERT_EQ(v.type(), VarType::Date);
  EXPECT_EQ(v.ToDate(), DateSerial(2020, 1, 6));
  // An update with a date in another form is stored sortable; a non-date fails whole.
  Exec(u"UPDATE contact SET valid_to = '6 Feb 2021' WHERE contact_ref = 1");
  EXPECT_EQ(Scalar(u"SELECT valid_to FROM contact").ToDate(), DateSerial(2021, 2, 6));
  EXPECT_EQ(Str(Scalar(u"SELECT count(*) FROM contact WHERE valid_to < '2021-02-07'")), u"1");
  try {
    Exec(u"UPDATE contact SET valid_to = 'soon', job_title = 'x' WHERE contact_ref = 1");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 241);
    EXPECT_EQ(e.source, u"vexlan256 SQLite");
  }
  EXPECT_EQ(Str(Scalar(u"SELECT job_title FROM contact")), u"Education officer");
  // getdate() in any letter case is now.
  Exec(u"UPDATE contact SET valid_to = GetDate() WHERE contact_ref = 1");
  EXPECT_NEAR(Scalar(u"SELECT valid_to FROM contact").ToDate(), Now(), 1.0 / 86400 * 5);
}

TEST_F(Engine, BatchGivesItsRowReturningStatementAndScopeIdentity) {
  auto c = db::Open(db_.cs());
  auto rows = c->Open(
      u"SET NOCOUNT ON\r\nINSERT INTO location (town) VALUES ('Ripon')\r\nSELECT SCOPE_IDENTITY() "
      u"as IDENT");
  ASSERT_FALSE(rows->Eof());
  const Variant id = rows->Field(u"ident");
  EXPECT_EQ(id.ToLong(), 5);
  // SCOPE_IDENTITY belongs to one batch: a new batch without an insert sees null.
  EXPECT_TRUE(c->Open(u"SELECT SCOPE_IDENTITY() AS IDENT")->Field(0).IsNull());
  // Statements on separate lines without semicolons, the UPDATE's SET not taken for a statement.
  c->Open(
      u"UPDATE location SET town = 'York'\r\nWHERE location_ref = 5\nUPDATE location SET county = "
      u"'N Yorks' WHERE "
      u"location_ref = 5");
  EXPECT_EQ(
      Str(c->Open(u"SELECT town + '/' + county FROM location WHERE location_ref = 5")->Field(0)),
      u"York/N Yorks");
  c->Close();
}

TEST_F(Engine, RowSetsByNameAndCursor) {
  auto c = db::Open(db_.cs());
  auto rows = c->Open(u"SELECT individual_ref, surname FROM individual ORDER BY individual_ref",
                      db::Cursor::Static);
  EXPECT_EQ(rows->RowCount(), 3);
  EXPECT_EQ(rows->FieldCount(), 2);
  EXPECT_EQ(rows->Field(u"SURNAME").ToText(), u"Hollis");
  EXPECT_EQ(rows->Field(0).type(), VarType::Long);
  rows->MoveNext();
  rows->MoveNext();
  rows->MoveNext();
  EXPECT_TRUE(rows->Eof());
  // Reading past the end is a failure (an unknown link row in AmmendLocation relies on it).
  try {
    rows->Field(0);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 3021);
  }
  EXPECT_EQ(c->Open(u"SELECT 1")->RowCount(), -1);
  EXPECT_THROW(c->Open(u"SELECT 1 AS a")->Field(u"b"), Error);
  c->Close();
}

TEST_F(Engine, FailuresNameTheirCauseAndLeaveNothingHalfDone) {
  struct Row {
    const char16_t* sql;
    std::int32_t number;
    const char* fragment;
  };
  const Row rows[] = {
      {u"SELECT nosuchcolumn FROM individual", 207, "nosuchcolumn"},
      {u"SELECT * FROM nowhere", 208, "nowhere"},
      {u"SELEC 1", 102, "SELEC"},
      {u"SELECT 'open", 105, "Unclosed"},
      {u"EXEC usp_updateReport 1", db::sqlite::engine_err::Unsupported, "EXEC"},
      {u"SET ROWCOUNT 10", db::sqlite::engine_err::Unsupported, "ROWCOUNT"},
      {u"SELECT * INTO copy FROM individual", db::sqlite::engine_err::Unsupported, "INTO"},
      {u"SELECT surname FROM individual WHERE individual_ref IN (SELECT TOP 1 individual_ref FROM "
       u"member)",
       db::sqlite::engine_err::Unsupported, "TOP"},
      {u"SELECT @@SPID", db::sqlite::engine_err::Unsupported, "@@SPID"},
      {u"SELECT 'a' + 1", 245, "'a'"},
      {u"SELECT @x", 137, "@x"},
      {u"SELECT nofunc(1)", 195, "nofunc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToUtf8(r.sql));
    try {
      Exec(r.sql);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, r.number) << ToUtf8(e.description);
      EXPECT_NE(ToUtf8(e.description).find(r.fragment), std::string::npos) << ToUtf8(e.description);
      EXPECT_EQ(e.source, u"vexlan256 SQLite");
    }
  }
  // One statement is atomic: a failing row leaves the other rows of the statement undone.
  EXPECT_THROW(Exec(u"UPDATE location SET town = 'X' + convert(varchar, location_ref) + (CASE WHEN "
                    u"location_ref = 3 "
                    u"THEN 'bad' + 1 ELSE '' END)"),
               Error);
  EXPECT_EQ(Str(Scalar(u"SELECT count(*) FROM location WHERE town LIKE 'X%'")), u"0");
}

TEST(EngineOpen, MissingLockedAndForeignFilesAreErrors) {
  const std::string missing = "/tmp/vexlan256-no-such-dir/none.db";
  try {
    db::Open(u"Driver=SQLite;Database=" + FromUtf8(missing));
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 4060);
  }
  const std::string absent = "/tmp/vexlan256-absent.db";
  std::remove(absent.c_str());
  EXPECT_THROW(db::Open(u"Driver=SQLite;Database=" + FromUtf8(absent)), Error);
  EXPECT_NE(::access(absent.c_str(), F_OK), 0) << "a data call created the file";

  const std::string junk = "/tmp/vexlan256-junk.db";
  std::ofstream(junk)
      << "this is no database, just text long enough to have a header.............................";
  EXPECT_THROW(db::Open(u"Driver=SQLite;Database=" + FromUtf8(junk)), Error);
  std::remove(junk.c_str());
  EXPECT_THROW(db::Open(u""), Error);

  TempDatabase tmp;
  sqlite3* other = nullptr;
  ASSERT_EQ(OpenSqlite(tmp.path(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    auto c = db::Open(tmp.cs() + u";Timeout=50");
    c->Open(u"UPDATE location SET town = 'x'");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 1222);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(Engine, StoredProceduresBindByNameAndReturnValues) {
  auto c = db::Open(db_.cs());
  db::Command insert(c, u"usp_insertNewPageInstance");
  insert.Append({u"ReturnID", db::ParamType::Integer, db::ParamDirection::ReturnValue, Variant()});
  insert.Append(
      {u"ReportRef", db::ParamType::Integer, db::ParamDirection::Input, Variant(std::int32_t{1})});
  insert.Append(
      {u"PageName", db::ParamType::Text, db::ParamDirection::Input, Variant(u"Ripon members")});
  insert.Append({u"PageReportRef", db::ParamType::Integer, db::ParamDirection::Input,
                 Variant(std::int32_t{3})});
  insert.Append(
      {u"ContextUser", db::ParamType::Text, db::ParamDirection::Input, Variant(u"o'neill")});
  insert.Execute();
  const std::int32_t id = insert.Value(u"returnid").ToLong();
  EXPECT_EQ(id, Scalar(u"SELECT max(report_page_instance_ref) FROM report_page_instance").ToLong());

  db::Command get(c, u"usp_getReportPageInstanceFromRptPgInstanceRef");
  get.Append({u"@PageInstanceRef", db::ParamType::Integer, db::ParamDirection::Input, Variant(id)});
  auto rows = get.Execute();
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Field(u"PageName").ToText(), u"Ripon members");
  EXPECT_EQ(rows->Field(u"PageReportStatus").ToLong(), 1);

  db::Command next(c, u"usp_getnextPageInstanceRefFromReportRef");
  next.Append(
      {u"ReportRef", db::ParamType::Integer, db::ParamDirection::Input, Variant(std::int32_t{1})});
  EXPECT_EQ(next.Execute()->Field(u"maxPageReport_Ref").ToLong(), 3);

  // Truth values arrive as bit columns and come back as truth values.
  db::Command param(c, u"usp_insertNewReportParameter");
  param.Append(
      {u"ReturnParamID", db::ParamType::Integer, db::ParamDirection::ReturnValue, Variant()});
  const Variant values[] = {Variant(u"Town"), Variant(u"Ripon"),        Variant(u"Town"),
                            Variant(true),    Variant(std::int32_t{1}), Variant(u"admin"),
                            Variant(false)};
  const char16_t* names[] = {u"ParameterName",        u"ParameterValue",     u"ParameterPrompt",
                             u"ParameterUserDefined", u"ParameterValueType", u"ParameterContextRef",
                             u"ParameterPublic"};
  const db::ParamType types[] = {
      db::ParamType::Text,    db::ParamType::Text, db::ParamType::Text,   db::ParamType::Boolean,
      db::ParamType::Integer, db::ParamType::Text, db::ParamType::Boolean};
  for (int i = 0; i < 7; ++i)
    param.Append({names[i], types[i], db::ParamDirection::Input, values[i]});
  param.Execute();
  const Variant pid = param.Value(u"ReturnParamID");
  db::Command xref(c, u"usp_updateXrefReportParamTable");
  xref.Append(
      {u"ReportPageInstanceRef", db::ParamType::Integer, db::ParamDirection::Input, Variant(id)});
  xref.Append({u"ReportParameterDefRef", db::ParamType::Integer, db::ParamDirection::Input,
               Variant(std::int32_t{1})});
  xref.Append({u"ReportParameterRef", db::ParamType::Integer, db::ParamDirection::Input, pid});
  xref.Append({u"UserContext", db::ParamType::Text, db::ParamDirection::Input, Variant(u"admin")});
  xref.Execute();
  xref.Execute();  // the same link again replaces, not duplicates
  db::Command load(c, u"usp_getReportParameterPropsFromPageInstanceRef");
  load.Append({u"PageInstanceRef", db::ParamType::Integer, db::ParamDirection::Input, Variant(id)});
  auto prow = load.Execute();
  ASSERT_FALSE(prow->Eof());
  EXPECT_EQ(prow->Field(u"rpParameterUserDefined").type(), VarType::Boolean);
  EXPECT_TRUE(prow->Field(u"rpParameterUserDefined").ToBoolean());
  EXPECT_EQ(prow->Field(u"rpparametervalue").ToText(), u"Ripon");
  prow->MoveNext();
  EXPECT_TRUE(prow->Eof());

  // A text longer than its declared parameter (varchar(255)) is refused, as the ODBC
  // adapter refuses it; blanks past the size are cut.
  db::Command tooLong(c, u"usp_insertNewPageInstance");
  for (const auto& p : insert.params()) tooLong.Append(p);
  tooLong.params()[2].value = Variant(Text(256, u'p'));
  try {
    tooLong.Execute();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 8152);
  }
  tooLong.params()[2].value = Variant(Text(255, u'p') + u"   ");
  EXPECT_NO_THROW(tooLong.Execute());

  db::Command missing(c, u"usp_nothing");
  try {
    missing.Execute();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 2812);
  }
  db::Command few(c, u"usp_updateReport");
  few.Append(
      {u"ReportRef", db::ParamType::Integer, db::ParamDirection::Input, Variant(std::int32_t{1})});
  try {
    few.Execute();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 201);
  }
  c->Close();
}

TEST_F(Engine, ProcedureBodiesWithVariablesAndBranches) {
  Exec(
      u"CREATE PROCEDURE usp_classify @n int, @label varchar(20) = 'none'\r\nAS\r\nBEGIN\r\n"
      u"  DECLARE @r int = 0\r\n  IF @n > 10\r\n    BEGIN\r\n      SET @r = 2\r\n    END\r\n"
      u"  ELSE IF @n > 0 SET @r = 1\r\n  SELECT @label + ':' + convert(varchar, @r) AS result\r\n  "
      u"RETURN @r\r\nEND");
  auto c = db::Open(db_.cs());
  for (auto [n, expect] : {std::pair{20, u"none:2"}, {5, u"none:1"}, {-1, u"none:0"}}) {
    std::vector<db::Parameter> ps = {
        {u"rv", db::ParamType::Integer, db::ParamDirection::ReturnValue, {}},
        {u"n", db::ParamType::Integer, db::ParamDirection::Input, Variant(n)}};
    auto rows = c->Call(u"usp_classify", ps);
    EXPECT_EQ(rows->Field(u"result").ToText(), expect);
    EXPECT_EQ(ps[0].value.ToLong(), n > 10 ? 2 : n > 0 ? 1 : 0);
  }
  c->Close();
  EXPECT_THROW(Exec(u"CREATE PROCEDURE usp_classify @n int AS SELECT 1"), Error);
}

TEST_F(Engine, PoolReturnsConnectionsThatBehaveFresh) {
  auto a = db::Open(db_.cs());
  a->Open(u"BEGIN TRANSACTION");
  a->Open(u"INSERT INTO location (town) VALUES ('Pooled')");
  a->Close();
  EXPECT_FALSE(a->IsOpen());
  EXPECT_THROW(a->Open(u"SELECT 1"), Error);
  // The pooled connection comes back without the open transaction (rolled back).
  auto b = db::Open(db_.cs());
  EXPECT_EQ(Str(b->Open(u"SELECT count(*) FROM location WHERE town = 'Pooled'")->Field(0)), u"0");
  EXPECT_TRUE(b->Open(u"SELECT SCOPE_IDENTITY()")->Field(0).IsNull());
  b->Close();
  // A removed database file is not served from the pool.
  db::SetPooling(true);
  std::remove(db_.path().c_str());
  EXPECT_THROW(db::Open(db_.cs()), Error);
}

// A statement kept prepared on a pooled connection gives the columns of the schema as it
// is now, also on its first run after another connection changed the table.
TEST_F(Engine, AKeptStatementFollowsAChangedTable) {
  Exec(std::string("CREATE TABLE kept (a int)"));
  Exec(std::string("INSERT INTO kept (a) VALUES (1)"));
  auto fields = [&] {
    auto c = db::Open(db_.cs());
    auto rows = c->Open(u"SELECT * FROM kept");
    Text names;
    for (int i = 0; i < rows->FieldCount(); ++i)
      names += rows->FieldName(i) + u":" + Str(rows->Field(i)) + u" ";
    c->Close();
    return names;
  };
  EXPECT_EQ(fields(), u"a:1 ");
  Exec(std::string("ALTER TABLE kept ADD COLUMN b int DEFAULT 2"));
  EXPECT_EQ(fields(), u"a:1 b:2 ");
  Exec(std::string("ALTER TABLE kept DROP COLUMN a"));
  EXPECT_EQ(fields(), u"b:2 ");
}

// A pooled connection serves the file its path names now: after writes to the same
// file it is reused; after the file was removed or renamed away and a new one made at
// the path, the new one is read.
TEST_F(Engine, PoolFollowsTheFileAtThePath) {
  const std::string path = db_.path();
  auto markers = [&] {
    auto c = db::Open(db_.cs());
    Text n = Str(c->Open(u"SELECT count(*) FROM location WHERE town = 'Marker'")->Field(0));
    c->Close();
    return n;
  };
  auto files = [](const std::string& f) {
    return std::vector<std::string>{f, f + "-wal", f + "-shm"};
  };
  Exec(u"INSERT INTO location (town) VALUES ('Marker')");
  EXPECT_EQ(markers(), u"1");
  Exec(u"INSERT INTO location (town) VALUES ('Marker')");  // the same file, written
  EXPECT_EQ(markers(), u"2");

  // Removed (the pooled connection still holds it open) and made again.
  for (const auto& f : files(path)) std::remove(f.c_str());
  db::CreateDatabase(path, false);
  Exec(u"INSERT INTO location (town) VALUES ('Marker')");
  EXPECT_EQ(markers(), u"1");

  // Renamed away with its journal files, and a new one made at the path.
  const auto from = files(path), to = files(path + ".moved");
  for (std::size_t i = 0; i < from.size(); ++i) std::rename(from[i].c_str(), to[i].c_str());
  db::CreateDatabase(path, false);
  EXPECT_EQ(markers(), u"0");
  for (const auto& f : to) std::remove(f.c_str());
}

TEST(Translator, SplitsScriptsAtGoAndStatementsAtKeywords) {
  EXPECT_EQ(
      db::sqlite::SplitScript("CREATE TABLE a (x int)\nGO\n  go  \nSELECT 1\r\nGO\r\n").size(), 2u);
  auto st = db::sqlite::TranslateBatch(
      "SET NOCOUNT ON\nINSERT INTO t (a) SELECT b FROM u\nUPDATE t SET a = 1\nSELECT 1 UNION "
      "SELECT 2; SELECT 3");
  ASSERT_EQ(st.size(), 5u);
  EXPECT_EQ(st[0].kind, db::sqlite::Statement::Kind::Nothing);
  EXPECT_TRUE(st[1].isInsert);
}

}  // namespace
}  // namespace vexlan256::testing
