// The ODBC adapter, for real, against the SQLite ODBC driver through unixODBC.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

#include "data_access/data_access.hpp"
#include "platform/db/internal.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::db {
namespace {

class Odbc : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/vexlan256-odbc-" + std::to_string(::getpid()) + ".db";
    std::remove(path_.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE person (id INTEGER PRIMARY KEY, name VARCHAR(50), born DATE, score "
                  "DOUBLE, note TEXT);"
                  "INSERT INTO person VALUES (1, 'Zoë O''Brien', '1970-05-06', 1.5, NULL);"
                  "INSERT INTO person VALUES (2, 'Ann', NULL, NULL, 'x');",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    cs_ = u"Driver=SQLite3;Database=" + FromUtf8(path_);
  }
  void TearDown() override {
    ClearPool();
    std::remove(path_.c_str());
  }
  std::string path_;
  Text cs_;
};

TEST_F(Odbc, ReadsFieldsByPositionAndNameWithNulls) {
  auto c = Open(cs_);
  auto rows =
      c->Open(u"SELECT id, name, born, score, note FROM person ORDER BY id", Cursor::Static);
  EXPECT_EQ(rows->RowCount(), 2);
  EXPECT_EQ(rows->FieldCount(), 5);
  EXPECT_EQ(rows->Field(0).ToLong(), 1);
  EXPECT_EQ(rows->Field(u"NAME").ToText(), u"Zo\u00eb O'Brien");  // wide calls keep the ë
  EXPECT_EQ(rows->Field(u"born").ToDate(), DateSerial(1970, 5, 6));
  EXPECT_DOUBLE_EQ(rows->Field(u"score").ToDouble(), 1.5);
  EXPECT_TRUE(rows->Field(u"note").IsNull());
  rows->MoveNext();
  EXPECT_TRUE(rows->Field(u"born").IsNull());
  EXPECT_EQ(rows->Field(4).ToText(), u"x");
  rows->MoveNext();
  EXPECT_TRUE(rows->Eof());
  // A statement without rows gives an empty row set; the change is there afterwards.
  EXPECT_TRUE(c->Open(u"UPDATE person SET note = 'y' WHERE id = 1")->Eof());
  EXPECT_EQ(c->Open(u"SELECT note FROM person WHERE id = 1")->Field(0).ToText(), u"y");
  c->Close();
}

TEST_F(Odbc, ErrorsCarryTheDriversNumberAndSource) {
  auto c = Open(cs_);
  try {
    c->Open(u"SELECT * FROM nowhere");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(e.number, 0);
    EXPECT_NE(ToUtf8(e.description).find("nowhere"), std::string::npos) << ToUtf8(e.description);
    EXPECT_NE(e.source, u"");
  }
  // The driver has no stored procedures: the call escape fails cleanly.
  std::vector<Parameter> ps = {
      {u"r", ParamType::Integer, ParamDirection::ReturnValue, {}},
      {u"a", ParamType::Integer, ParamDirection::Input, Variant(std::int32_t{1})}};
  EXPECT_THROW(c->Call(u"usp_x", ps), Error);
  c->Close();
  EXPECT_THROW(Open(u"Driver=NoSuchDriver;Database=x"), Error);
}

// Transactions through the driver: rolled back, committed, and rolled back when the
// connection goes back to the pool still in one; then a unit of work over ODBC.
TEST_F(Odbc, TransactionsEndAsAsked) {
  auto names = [&] {
    auto c = Open(cs_);
    auto rows = c->Open(u"SELECT name FROM person WHERE id > 2 ORDER BY id");
    std::string out;
    for (; !rows->Eof(); rows->MoveNext()) out += ToUtf8(rows->Field(0).ToText()) + " ";
    c->Close();
    return out;
  };
  auto c = Open(cs_);
  c->Begin();
  c->Open(u"INSERT INTO person (id, name) VALUES (3, 'Rolled')");
  c->Rollback();
  c->Begin();
  c->Open(u"INSERT INTO person (id, name) VALUES (4, 'Kept')");
  c->Commit();
  c->Open(u"INSERT INTO person (id, name) VALUES (5, 'Autocommit')");  // autocommit again
  c->Begin();
  c->Open(u"INSERT INTO person (id, name) VALUES (6, 'Closed')");
  c->Close();
  EXPECT_EQ(names(), "Kept Autocommit ");

  ThreadSettings::Current().ConnectionString = cs_;
  EXPECT_THROW(AsOneUnit([] {
                 ExecuteSql(u"INSERT INTO person (id, name) VALUES (7, 'Unit')");
                 ExecuteSql(u"INSERT INTO person (id, name) VALUES (7, 'Twice')");
               }),
               Error);
  AsOneUnit([] { ExecuteSql(u"INSERT INTO person (id, name) VALUES (8, 'Unit')"); });
  EXPECT_EQ(names(), "Kept Autocommit Unit ");
  ThreadSettings::Current().ConnectionString.clear();
}

TEST(OdbcStrings, OleDbAndWindowsDriverNamesMapToOdbcKeys) {
  ::setenv("VEXLAN256_SQLSERVER_DRIVER", "FreeTDS", 1);
  EXPECT_EQ(
      ToOdbcConnectionString(
          u"Provider=SQLOLEDB.1;Data Source=db1;Initial Catalog=members;User ID=web;Password=p;w;"
          u"Persist Security Info=False"),
      u"Driver=FreeTDS;Server=db1;Database=members;UID=web;PWD=p;");
  EXPECT_EQ(ToOdbcConnectionString(u"Provider=SQLOLEDB;Data Source=db1;Integrated Security=SSPI"),
            u"Driver=FreeTDS;Server=db1;Trusted_Connection=yes;");
  EXPECT_EQ(ToOdbcConnectionString(u"Driver={SQL Server};Server=db1;Database=m;Password={a;b}"),
            u"Driver=FreeTDS;Server=db1;Database=m;PWD={a;b};");
  EXPECT_EQ(ToOdbcConnectionString(u"Driver=SQLite3;Database=/x"), u"Driver=SQLite3;Database=/x");
  ::unsetenv("VEXLAN256_SQLSERVER_DRIVER");
}

}  // namespace
}  // namespace vexlan256::db
