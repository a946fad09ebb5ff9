// The embedded engine refuses what SQL Server refuses, with SQL Server's numbers, and
// reads every date form it documents.
#include <gtest/gtest.h>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

class Strictness : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = db::Open(db_.cs());
    c_->Open(
        u"CREATE TABLE strict_t (id int IDENTITY(1,1) NOT NULL PRIMARY KEY, v varchar(5) NULL, "
        u"nv nvarchar(5) NULL, ch char(5) NULL, ti tinyint NULL, si smallint NULL, i int NULL, "
        u"b bit NULL, d datetime NULL, dec decimal(5,2) NULL, nn varchar(10) NOT NULL DEFAULT "
        u"'x', tag varchar(10) NULL)");
    c_->Open(u"INSERT INTO strict_t (v) VALUES ('row')");
  }
  void TearDown() override { c_->Close(); }

  // The stored value of a column after writing `value` into it, as the engine reads it.
  Variant Written(const Text& column, const Text& value) {
    c_->Open(u"UPDATE strict_t SET " + column + u" = " + value + u" WHERE id = 1");
    return c_->Open(u"SELECT " + column + u" FROM strict_t WHERE id = 1")->Field(0);
  }

  TempDatabase db_{false};
  std::shared_ptr<db::Connection> c_;
};

TEST_F(Strictness, ValuesThatDoNotFitTheirColumnRaiseSqlServerErrors) {
  struct Row {
    const char16_t* column;
    const char16_t* value;
    std::int32_t number;
  };
  const Row rows[] = {
      {u"v", u"'abcdef'", 8152},     {u"nv", u"N'\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9'", 8152},
      {u"ch", u"'abcdef'", 8152},    {u"v", u"123456", 8152},
      {u"ti", u"256", 220},          {u"ti", u"-1", 220},
      {u"si", u"32768", 220},        {u"si", u"-32769", 220},
      {u"i", u"2147483648", 220},    {u"i", u"'2147483648'", 220},
      {u"i", u"1e10", 220},          {u"ti", u"'abc'", 245},
      {u"i", u"'12a'", 245},         {u"i", u"'3.5'", 245},
      {u"b", u"'maybe'", 245},       {u"dec", u"1000", 8115},
      {u"dec", u"'1000.5'", 8115},   {u"dec", u"999.995", 8115},
      {u"dec", u"'abc'", 8114},      {u"d", u"'soon'", 241},
      {u"d", u"' - '", 241},         {u"d", u"'.'", 241},
      {u"d", u"'1e'", 241},          {u"d", u"'T'", 241},
      {u"d", u"'2026-12-24T'", 241}, {u"d", u"'2026-12-24 10:30 and more'", 241},
      {u"d", u"'25:00'", 241},       {u"d", u"'99999999999999999999'", 242},
      {u"d", u"'2026-02-30'", 242},  {u"d", u"'2026-13-01'", 242},
      {u"d", u"'1752-12-31'", 242},  {u"d", u"'2958466'", 242},
      {u"d", u"'1E+308'", 242},      {u"d", u"'-53691'", 242},
      {u"d", u"2958464", 8115},      {u"nn", u"NULL", 515},
  };
  for (const Row& r : rows) {
    for (const char16_t* form : {u"UPDATE", u"INSERT", u"INSERT SELECT"}) {
      const Text f(form);
      const Text sql = f == u"UPDATE" ? u"UPDATE strict_t SET " + Text(r.column) + u" = " +
                                            r.value + u", tag = 'changed' WHERE id = 1"
                       : f == u"INSERT"
                           ? u"INSERT INTO strict_t (tag, " + Text(r.column) +
                                 u") VALUES ('new', " + r.value + u")"
                           : u"INSERT INTO strict_t (tag, " + Text(r.column) + u") SELECT 'new', " +
                                 r.value + u" UNION ALL SELECT 'new2', NULL";
      SCOPED_TRACE(ToUtf8(sql));
      try {
        c_->Open(sql);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.number, r.number) << ToUtf8(e.description);
        EXPECT_EQ(e.source, u"vexlan256 SQLite");
      }
    }
  }
  // Nothing of a refused statement was written.
  EXPECT_EQ(c_->Open(u"SELECT count(*) FROM strict_t")->Field(0).ToLong(), 1);
  EXPECT_TRUE(c_->Open(u"SELECT tag FROM strict_t")->Field(0).IsNull());
}

TEST_F(Strictness, MessagesAreSqlServers) {
  auto message = [&](const Text& sql) {
    try {
      c_->Open(sql);
    } catch (const Error& e) {
      return ToUtf8(e.description);
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(u"UPDATE strict_t SET v = 'abcdef'"),
            "String or binary data would be truncated.");
  EXPECT_EQ(message(u"UPDATE strict_t SET ti = 300"),
            "Arithmetic overflow error for data type tinyint, value = 300.");
  EXPECT_EQ(message(u"UPDATE strict_t SET i = 'abc'"),
            "Conversion failed when converting the varchar value 'abc' to data type int.");
  EXPECT_EQ(message(u"INSERT INTO strict_t (nn) VALUES (NULL)"),
            "Cannot insert the value NULL into column 'nn', table 'vexlan256.dbo.strict_t'; column "
            "does not allow nulls. INSERT fails.");
  EXPECT_EQ(message(u"UPDATE strict_t SET nn = NULL"),
            "Cannot insert the value NULL into column 'nn', table 'vexlan256.dbo.strict_t'; column "
            "does not allow nulls. UPDATE fails.");
  EXPECT_EQ(message(u"UPDATE strict_t SET d = '2026-02-30'"),
            "The conversion of a varchar data type to a datetime data type resulted in an "
            "out-of-range value.");
}

TEST_F(Strictness, ValuesThatFitAreConvertedAsSqlServerConvertsThem) {
  EXPECT_EQ(Written(u"v", u"'abcde   '").ToText(), u"abcde");  // blanks beyond the size are cut
  EXPECT_EQ(Written(u"nv", u"N'\u00e9\u00e9\u00e9\u00e9\u00e9'").ToText(),
            u"\u00e9\u00e9\u00e9\u00e9\u00e9");
  EXPECT_EQ(Written(u"v", u"12345").ToText(), u"12345");
  EXPECT_EQ(Written(u"ti", u"'255'").ToLong(), 255);
  EXPECT_EQ(Written(u"i", u"3.7").ToLong(), 3);
  EXPECT_EQ(Written(u"i", u"-2147483648").ToLong(), INT32_MIN);
  EXPECT_EQ(Written(u"b", u"5").ToBoolean(), true);
  EXPECT_EQ(Written(u"b", u"'false'").ToBoolean(), false);
  EXPECT_DOUBLE_EQ(Written(u"dec", u"1.234").ToDouble(), 1.23);
  EXPECT_DOUBLE_EQ(Written(u"dec", u"'999.99'").ToDouble(), 999.99);
}

TEST_F(Strictness, AnInsertWithoutAColumnListTakesEveryColumnButTheIdentity) {
  c_->Open(
      u"INSERT INTO strict_t VALUES ('abc', N'x', 'c', 1, 2, 3, 1, '20261231', 1.5, 'nn', "
      u"'plain')");
  auto rows = c_->Open(u"SELECT id, d, tag FROM strict_t WHERE tag = 'plain'");
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Field(0).ToLong(), 2);
  EXPECT_EQ(rows->Field(1).ToDate(), DateSerial(2026, 12, 31));
  try {
    c_->Open(
        u"INSERT INTO strict_t SELECT 'abcdef', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        u"NULL, 'nn', 'long'");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 8152);
  }
}

TEST_F(Strictness, DateArithmeticStaysInTheDatetimeRange) {
  EXPECT_EQ(c_->Open(u"SELECT dateadd(day, 1, '2026-12-31')")->Field(0).ToText(),
            u"2027-01-01 00:00:00.000");
  for (const char16_t* sql :
       {u"SELECT dateadd(year, 8000, getdate())", u"SELECT dateadd(day, -1, '1753-01-01')",
        u"SELECT convert(datetime, '9999-12-31') + 1"}) {
    SCOPED_TRACE(ToUtf8(sql));
    try {
      c_->Open(sql);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, 517) << ToUtf8(e.description);
    }
  }
}

TEST_F(Strictness, ADatedRowIsWrittenOnce) {
  // total_changes() counts the rows that triggers write too.
  auto changes = [&] { return c_->Open(u"SELECT total_changes()")->Field(0).ToLong(); };
  const auto before = changes();
  c_->Open(u"INSERT INTO strict_t (d) VALUES ('31/12/2026 10:30')");
  c_->Open(u"UPDATE strict_t SET d = '6 Feb 2027' WHERE id = 1");
  EXPECT_EQ(changes() - before, 2);
}

TEST_F(Strictness, EveryDocumentedDateFormIsReadAsThatDate) {
  struct Row {
    const char16_t* value;
    double expected;
  };
  const double t1030 = 10.5 / 24;
  const Row rows[] = {
      {u"'20261231'", DateSerial(2026, 12, 31)},
      {u"'261231'", DateSerial(2026, 12, 31)},
      {u"'2026'", DateSerial(2026, 1, 1)},
      {u"'2026-12-31'", DateSerial(2026, 12, 31)},
      {u"'2026/12/31'", DateSerial(2026, 12, 31)},
      {u"'2026.12.31'", DateSerial(2026, 12, 31)},
      {u"'2026-12-31 10:30'", DateSerial(2026, 12, 31) + t1030},
      {u"'2026-12-31T10:30:00'", DateSerial(2026, 12, 31) + t1030},
      {u"'2026-12-31 10:30:00.250'", DateSerial(2026, 12, 31) + t1030 + 0.25 / 86400},
      {u"'31/12/2026'", DateSerial(2026, 12, 31)},
      {u"'31/12/2026 10:30'", DateSerial(2026, 12, 31) + t1030},
      {u"'31 Dec 2026'", DateSerial(2026, 12, 31)},
      {u"'Dec 31 2026 10:30AM'", DateSerial(2026, 12, 31) + t1030},
      {u"'December 31, 2026'", DateSerial(2026, 12, 31)},
      {u"'20261231 10:30'", DateSerial(2026, 12, 31) + t1030},
      // Numbers, and texts that are numbers, count days from 1900-01-01.
      {u"'46385'", DateSerial(2026, 12, 31)},
      {u"46385", DateSerial(2026, 12, 31)},
      {u"'-53690'", DateSerial(1753, 1, 1)},
      {u"'9999-12-31 23:59:59.997'", DateSerial(9999, 12, 31) + 86399.997 / 86400},
      // An empty text and a time alone are on 1900-01-01.
      {u"''", DateSerial(1900, 1, 1)},
      {u"'12:30'", DateSerial(1900, 1, 1) + 12.5 / 24},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToUtf8(r.value));
    try {
      const Variant v = Written(u"d", r.value);
      ASSERT_EQ(v.type(), VarType::Date);
      EXPECT_NEAR(v.ToDate(), r.expected, 0.0005 / 86400);
    } catch (const Error& e) {
      ADD_FAILURE() << ToUtf8(e.description);
    }
  }
}

// SQL Server converts a text compared with a date column to a date: a date written in any
// form it reads matches the stored row, and a text that is no date is refused.
TEST_F(Strictness, ATextComparedWithADateColumnIsReadAsADate) {
  c_->Open(u"UPDATE strict_t SET d = '2026-12-24 10:30', v = '31/12'");
  auto count = [&](const Text& where) {
    return c_->Open(u"SELECT count(*) FROM strict_t WHERE " + where)->Field(0).ToLong();
  };
  struct Case {
    const char16_t* where;
    std::int32_t rows;
  };
  for (const Case& c :
       {Case{u"d = '2026-12-24 10:30'", 1}, Case{u"d = '24/12/2026 10:30'", 1},
        Case{u"strict_t.d = 'Dec 24 2026 10:30AM'", 1}, Case{u"'20261224 10:30' = d", 1},
        Case{u"d >= '24 Dec 2026'", 1}, Case{u"d < '2026-12-24'", 0},
        Case{u"d <> '2026-12-24T10:30:00'", 0}, Case{u"[d] = '2026-12-24 10:30:00.000'", 1},
        // A text column keeps comparing texts.
        Case{u"v = '31/12'", 1}}) {
    SCOPED_TRACE(ToUtf8(c.where));
    EXPECT_EQ(count(c.where), c.rows);
  }
  // The literal is rewritten, not wrapped in a function: a view with one stays ordinary.
  c_->Open(u"CREATE VIEW strict_v AS SELECT id FROM strict_t WHERE d > '1 Jan 2026'");
  EXPECT_EQ(c_->Open(u"SELECT count(*) FROM strict_v")->Field(0).ToLong(), 1);
  for (const auto& [where, number] :
       {std::pair{u"d = 'not a date'", 241}, std::pair{u"d = '2026-02-30'", 242},
        // Part of a sum, the text is read as a number first, as SQL Server reads it.
        std::pair{u"d = '2026-12-23 10:30' + 1", 245}}) {
    SCOPED_TRACE(ToUtf8(where));
    try {
      count(where);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, number) << ToUtf8(e.description);
    }
  }
}

}  // namespace
}  // namespace vexlan256::testing
