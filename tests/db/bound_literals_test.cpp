// Batches that differ only in literals share a translation with the literals bound as
// parameters: each must still give what it gives with its literals as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/sqlite/translator.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

class BoundLiterals : public ::testing::Test {
 protected:
  void SetUp() override { c_ = db::Open(db_.cs()); }
  void TearDown() override { c_->Close(); }

  // Every row, fields joined by ',' and rows by '|', with the column names first.
  std::string Rows(const char16_t* sql) {
    auto rows = c_->Open(sql);
    std::string out;
    for (int i = 0; i < rows->FieldCount(); ++i) out += (i ? "," : "") + ToUtf8(rows->FieldName(i));
    for (; !rows->Eof(); rows->MoveNext()) {
      out += "|";
      for (int i = 0; i < rows->FieldCount(); ++i)
        out += (i ? "," : "") + ToUtf8(rows->Field(i).ToTextOrEmpty());
    }
    return out;
  }

  TempDatabase db_;
  std::shared_ptr<db::Connection> c_;
};

TEST_F(BoundLiterals, BatchesOfOneShapeGiveTheirOwnResults) {
  struct Row {
    const char16_t* sql;
    const char* expected;
  };
  // Each group shares a shape; the groups run forwards and then backwards on one
  // connection, so that every batch runs both first and after another of its shape.
  const std::vector<std::vector<Row>> groups = {
      // ORDER BY and GROUP BY numbers are positions.
      {{u"SELECT surname FROM individual WHERE individual_ref < 4 ORDER BY 1",
        "surname|Hollis|O'Connor|Raman"},
       {u"SELECT surname, title FROM individual WHERE individual_ref < 9 ORDER BY 2",
        "surname,title|Raman,Dr|O'Connor,Mr|Hollis,Mrs"},
       {u"SELECT surname, title FROM individual WHERE individual_ref < 9 ORDER BY 2 DESC, 1",
        "surname,title|Hollis,Mrs|O'Connor,Mr|Raman,Dr"}},
      {{u"SELECT count(*) AS n FROM (SELECT title FROM individual GROUP BY 1) g", "n|3"},
       {u"SELECT count(*) AS n FROM (SELECT title, 'x' AS k FROM individual GROUP BY 2) g", "n|1"}},
      // A result's literals name its columns; TOP and a type's size stay as written.
      {{u"SELECT surname, 'x' FROM individual WHERE individual_ref = 1", "surname,'x'|Hollis,x"},
       {u"SELECT surname, 7 FROM individual WHERE individual_ref = 2", "surname,7|O'Connor,7"},
       {u"SELECT (SELECT title FROM individual WHERE individual_ref = 3) AS t", "t|Dr"}},
      {{u"SELECT TOP 1 surname FROM individual ORDER BY surname", "surname|Hollis"},
       {u"SELECT TOP 2 surname FROM individual ORDER BY surname", "surname|Hollis|O'Connor"}},
      {{u"SELECT surname FROM individual WHERE convert(varchar(4), surname) = 'Holl'",
        "surname|Hollis"},
       {u"SELECT surname FROM individual WHERE convert(varchar(2), surname) = 'Ra'",
        "surname|Raman"}},
      // Texts and numbers keep their types: + adds or joins as written.
      {{u"SELECT surname FROM individual WHERE individual_ref = '2'", "surname|O'Connor"},
       {u"SELECT surname FROM individual WHERE individual_ref = 3", "surname|Raman"}},
      {{u"SELECT surname FROM individual WHERE individual_ref = '1' + 1", "surname|O'Connor"},
       {u"SELECT surname FROM individual WHERE individual_ref = '1' + '1'", "surname"},
       {u"SELECT surname FROM individual WHERE individual_ref = 1 + 2", "surname|Raman"},
       {u"SELECT surname FROM individual WHERE surname = 'O''' + 'Connor'", "surname|O'Connor"}},
      // Quotes, N'', LIKE patterns and lists.
      {{u"SELECT individual_ref FROM individual WHERE surname = N'O''Connor'", "individual_ref|2"},
       {u"SELECT individual_ref FROM individual WHERE surname = 'raman'", "individual_ref|3"}},
      {{u"SELECT surname FROM individual WHERE surname LIKE 'R%'", "surname|Raman"},
       {u"SELECT surname FROM individual WHERE surname LIKE '%o%'", "surname|Hollis|O'Connor"}},
      {{u"SELECT surname FROM individual WHERE individual_ref IN (1, 3) ORDER BY surname",
        "surname|Hollis|Raman"},
       {u"SELECT surname FROM individual WHERE individual_ref IN (2, 2) ORDER BY surname",
        "surname|O'Connor"}},
      // A text SQLite reads as a name, where a parameter cannot stand.
      {{u"SELECT count(*) AS n FROM 'individual' WHERE individual_ref > 1", "n|2"},
       {u"SELECT count(*) AS n FROM 'member' WHERE individual_ref > 0", "n|3"}},
      // Variables and control flow next to bound literals.
      {{u"DECLARE @a int = 2\r\nSELECT surname FROM individual WHERE individual_ref = @a + 1",
        "surname|Raman"},
       {u"DECLARE @a int = 1\r\nSELECT surname FROM individual WHERE individual_ref = @a + 1",
        "surname|O'Connor"}},
      {{u"IF 1 = 1 SELECT surname FROM individual WHERE individual_ref = 1 ELSE SELECT surname "
        u"FROM individual WHERE individual_ref = 2",
        "surname|Hollis"},
       {u"IF 1 = 2 SELECT surname FROM individual WHERE individual_ref = 1 ELSE SELECT surname "
        u"FROM individual WHERE individual_ref = 3",
        "surname|Raman"}},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& group : groups) {
      for (std::size_t k = 0; k < group.size(); ++k) {
        const Row& r = group[pass == 0 ? k : group.size() - 1 - k];
        SCOPED_TRACE(ToUtf8(r.sql));
        try {
          EXPECT_EQ(Rows(r.sql), r.expected);
        } catch (const Error& e) {
          ADD_FAILURE() << e.number << " " << ToUtf8(e.description);
        }
      }
    }
  }
}

TEST_F(BoundLiterals, WritesAndErrorsAreThoseOfTheWrittenLiterals) {
  struct Row {
    const char16_t* sql;
    std::int32_t number;  // 0: succeeds
    const char* description;
  };
  const Row rows[] = {
      {u"SELECT surname FROM individual WHERE individual_ref = 1 2", 102,
       "Incorrect syntax near '2'."},
      {u"SELECT surname FROM individual WHERE individual_ref = 1 3", 102,
       "Incorrect syntax near '3'."},
      {u"SELECT surname FROM individual WHERE individual_ref = 'a' 'b'", 102,
       "Incorrect syntax near ''b''."},
      {u"UPDATE individual SET title = 'Prof', individual_status = 5 WHERE individual_ref = 1", 0,
       ""},
      {u"UPDATE individual SET title = '123456789012345678901234567890123456789012345678901', "
       u"individual_status = 5 WHERE individual_ref = 1",
       8152, ""},
      {u"UPDATE individual SET title = 'Sir', individual_status = 2147483648 WHERE "
       u"individual_ref = 1",
       220, ""},
      {u"UPDATE individual SET title = 'Sir', individual_status = 'abc' WHERE individual_ref = 1",
       245, ""},
      {u"UPDATE individual SET title = 'Sir', individual_status = '7' WHERE individual_ref = 2", 0,
       ""},
      {u"INSERT INTO individual (surname, date_of_birth) VALUES ('New', '2026-02-30')", 242, ""},
      {u"INSERT INTO individual (surname, date_of_birth) VALUES ('New', '2026-02-03')", 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToUtf8(r.sql));
    try {
      c_->Open(r.sql);
      EXPECT_EQ(r.number, 0);
    } catch (const Error& e) {
      EXPECT_EQ(e.number, r.number) << ToUtf8(e.description);
      if (*r.description) {
        EXPECT_EQ(ToUtf8(e.description), r.description);
      }
    }
  }
  // Only the writes that succeeded are there, with their values' types.
  EXPECT_EQ(Rows(u"SELECT individual_ref, title, individual_status FROM individual WHERE "
                 u"individual_ref < 3 ORDER BY 1"),
            "individual_ref,title,individual_status|1,Prof,5|2,Sir,7");
  EXPECT_EQ(
      Rows(u"SELECT typeof(individual_status) AS t, convert(varchar, date_of_birth, 106) AS d "
           u"FROM individual WHERE surname = 'New'"),
      "t,d|null,03 Feb 2026");
  // A text compared with a date column is read as a date, in each batch of one shape,
  // and one that is no date fails after others of its shape have run.
  const Row dates[] = {
      {u"SELECT surname FROM individual WHERE date_of_birth = '2026-02-03'", 0, ""},
      {u"SELECT surname FROM individual WHERE date_of_birth = '3 Feb 2026'", 0, ""},
      {u"SELECT surname FROM individual WHERE date_of_birth = 'no date'", 241, ""},
      {u"SELECT surname FROM individual WHERE date_of_birth = '2026-02-30'", 242, ""},
      {u"SELECT surname FROM individual WHERE '20260203' = date_of_birth", 0, ""},
      {u"SELECT surname FROM individual WHERE '2026-13-01' = date_of_birth", 242, ""},
  };
  for (const Row& r : dates) {
    SCOPED_TRACE(ToUtf8(r.sql));
    try {
      EXPECT_EQ(Rows(r.sql), "surname|New");
      EXPECT_EQ(r.number, 0);
    } catch (const Error& e) {
      EXPECT_EQ(e.number, r.number) << ToUtf8(e.description);
    }
  }
}

TEST(BindableLiterals, BindOnlyLiteralsThatActAsValues) {
  struct Row {
    const char* sql;
    std::size_t bound;
  };
  const Row rows[] = {
      {"SELECT a FROM t WHERE b = 'x' AND c = 12 OR d = N'y'", 3},
      {"SELECT 'a', 1, (SELECT x FROM u WHERE y = 2) FROM t WHERE b = 'c' ORDER BY 1, 'z'", 1},
      {"SELECT a FROM t GROUP BY 1 HAVING count(*) > 2", 1},
      {"SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE d = 3) AND e = 4", 2},
      {"UPDATE t SET a = 'x', b = 5, c = 1.5, d = 0x1F, e = 2e3 WHERE f = 1234567890123456789", 2},
      {"INSERT INTO t (a, b) VALUES (-5, 'it''s')", 2},
      {"SELECT a FROM t WHERE convert(decimal(10, 2), b) = 3 AND CAST(c AS varchar(5)) = 'x'", 2},
      {"DECLARE @s varchar(10) = 'x'\nSET @s = 'y'\nIF @s = 'z' RETURN 1", 4},
      {"SELECT a FROM t; UPDATE t SET b = 1", 1},
      {"CREATE TABLE t (a int DEFAULT 5)", 0},
      {"DROP TABLE t", 0},
      {"SELECT a FROM t WHERE b = 'x\x01y'", 0},
      {"SELECT a FROM t WHERE b = 'unclosed", 0},
      // A pattern stays as written: bound, SQLite would prepare the statement again
      // for every value, to see whether an index can serve the pattern.
      {"SELECT a FROM t WHERE b LIKE 'x%' AND c NOT LIKE '%!_y' ESCAPE '!' AND d = 'z'", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sql);
    auto f = db::sqlite::BindableLiterals(r.sql);
    EXPECT_EQ(f ? f->values.size() : 0, r.bound);
  }
  // The key is the text without the bound literals, which keep their kind.
  auto a = db::sqlite::BindableLiterals("SELECT a FROM t WHERE b = 'O''Brien' AND c = 7");
  auto b = db::sqlite::BindableLiterals("SELECT a FROM t WHERE b = N'x' AND c = 123");
  auto c = db::sqlite::BindableLiterals("SELECT a FROM t WHERE b = 7 AND c = 7");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->key, b->key);
  EXPECT_NE(a->key, c->key);
  ASSERT_EQ(a->values.size(), 2u);
  EXPECT_TRUE(a->values[0].isText);
  EXPECT_EQ(a->values[0].text, "O'Brien");
  EXPECT_FALSE(a->values[1].isText);
  EXPECT_EQ(a->values[1].number, 7);
}

}  // namespace
}  // namespace vexlan256::testing
