// dedupe on the sample database: the statement built from column keys, what the search
// answers, and keys and values that must never change what the statement does.
#include "vexlan256/dedupe.hpp"

#include <functional>
#include "support/db_fixture.hpp"

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "platform/db/database.hpp"

namespace vexlan256::testing {
namespace {

class DedupeDb : public SampleDbTest {
 protected:
  void SetUp() override {
    SampleDbTest::SetUp();
    d.DNSConnectionString = db_.cs();
  }
  void Add(const char16_t* key, const char16_t* value) {
    Text k = key, v = value;
    d.addColumns(k, v);
  }
  static void ExpectError(std::int32_t number, const std::function<void()>& f) {
    try {
      f();
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, number) << ToUtf8(e.description);
    }
  }
  dedupe d;
};

constexpr const char16_t* kBase = u"SELECT member_ref,member.individual_ref FROM member";

TEST_F(DedupeDb, StatementText) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char16_t*, const char16_t*>> columns;
    const char16_t* rest;  // after "SELECT ... FROM member"
  };
  const Case cases[] = {
      {"empty list", {}, u" WHERE 1=1 "},
      {"person and postcode",
       {{u"individual.surname", u"Hollis"}, {u"location.postcode", u"LS1 4AB"}},
       u" INNER JOIN individual a0 ON a0.individual_ref = member.individual_ref INNER JOIN "
       u"individual_loc a2 ON a2.individual_ref = member.individual_ref INNER JOIN location a3 "
       u"ON a3.location_ref = a2.location_ref WHERE 1=1  AND a0.surname = 'Hollis' AND "
       u"a3.postcode = 'LS1 4AB'"},
      {"member columns by table name, numbers unquoted, empty number NULL",
       {{u"member.account_name", u""},
        {u"member.receipt_location", u"-1.5"},
        {u"member.invoice_location", u""}},
       u" WHERE 1=1  AND member.account_name = '' AND member.receipt_location = -1.5 AND "
       u"member.invoice_location = NULL"},
      {"organisation and location through organisation_loc",
       {{u"location.town", u"Leeds"}, {u"organisation.company_name", u"X"}},
       u" INNER JOIN organisation a1 ON a1.organisation_ref = member.organisation_ref INNER "
       u"JOIN organisation_loc a2 ON a2.organisation_ref = member.organisation_ref INNER JOIN "
       u"location a3 ON a3.location_ref = a2.location_ref WHERE 1=1  AND a3.town = 'Leeds' AND "
       u"a1.company_name = 'X'"},
      {"person and organisation: the person's link only",
       {{u"organisation.company_name", u"X"},
        {u"individual.surname", u"Y"},
        {u"location.postcode", u"Z"}},
       u" INNER JOIN organisation a0 ON a0.organisation_ref = member.organisation_ref INNER "
       u"JOIN individual a1 ON a1.individual_ref = member.individual_ref INNER JOIN "
       u"individual_loc a3 ON a3.individual_ref = member.individual_ref INNER JOIN location a4 "
       u"ON a4.location_ref = a3.location_ref WHERE 1=1  AND a0.company_name = 'X' AND "
       u"a1.surname = 'Y' AND a4.postcode = 'Z'"},
      {"location alone is not joined",
       {{u"location.postcode", u"Z"}},
       u" WHERE 1=1  AND a0.postcode = 'Z'"},
      {"both link tables: location twice under one alias",
       {{u"individual_loc.type", u"1"},
        {u"organisation_loc.type", u"2"},
        {u"location.postcode", u"Z"}},
       u" INNER JOIN individual_loc a0 ON a0.individual_ref = member.individual_ref INNER JOIN "
       u"organisation_loc a1 ON a1.organisation_ref = member.organisation_ref INNER JOIN "
       u"location a2 ON a2.location_ref = a1.location_ref INNER JOIN location a2 ON "
       u"a2.location_ref = a0.location_ref WHERE 1=1  AND a0.type = 1 AND a1.type = 2 AND "
       u"a2.postcode = 'Z'"},
      {"e-mail rows that are not web addresses",
       {{u"email.email_address", u"a@b.c"}},
       u" INNER JOIN email a0 ON a0.individual_ref = member.individual_ref INNER JOIN lookup e "
       u"ON e.lookup_ref = a0.type AND e.lookup_code not like 'WWW%' WHERE 1=1  AND "
       u"a0.email_address = 'a@b.c'"},
      {"a column the schema does not list gets no value",
       {{u"individual.nosuch", u"1"}, {u"Individual.Surname", u"O'Brien"}},
       u" INNER JOIN individual a0 ON a0.individual_ref = member.individual_ref WHERE 1=1  AND "
       u"a0.nosuch =  AND a0.surname = 'O''Brien'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dedupe x;
    x.DNSConnectionString = db_.cs();
    for (auto [k, v] : c.columns) {
      Text key = k, value = v;
      x.addColumns(key, value);
    }
    EXPECT_EQ(x.SearchSQL(), Text(kBase) + c.rest);
  }
}

TEST_F(DedupeDb, SearchAnswers) {
  // A second Hollis at Margaret's address.
  Exec(u"INSERT INTO individual (forenames, surname) VALUES ('Thomas', 'Hollis')");
  Exec(u"INSERT INTO member (individual_ref) SELECT max(individual_ref) FROM individual");
  Exec(
      u"INSERT INTO individual_loc (individual_ref, location_ref) SELECT max(individual_ref), 1 "
      u"FROM individual");
  struct Case {
    const char16_t* surname;
    const char16_t* postcode;
    const char16_t* answer;
  };
  for (const Case& c : {Case{u"O'Connor", u"YO10 4BD", u"2"}, Case{u"Hollis", u"LS1 4AB", u"-1"},
                        Case{u"Raman", u"LS1 4AB", u"0"}, Case{u"hollis", u"ls1 4ab", u"-1"}}) {
    SCOPED_TRACE(ToUtf8(c.surname));
    dedupe x;
    x.DNSConnectionString = db_.cs();
    Text k1 = u"individual.surname", v1 = c.surname, k2 = u"location.postcode", v2 = c.postcode;
    x.addColumns(k1, v1);
    x.addColumns(k2, v2);
    EXPECT_EQ(x.search(), c.answer);
  }
  // No columns: every member matches.
  EXPECT_EQ(d.search(), u"-1");
  // Organisation by name and its office's postcode.
  Add(u"organisation.company_name", u"Hollis & Partners Ltd");
  Add(u"location.postcode", u"LS11 5PS");
  EXPECT_EQ(d.search(), u"4");
}

TEST_F(DedupeDb, KeysAreCheckedAndUnique) {
  Add(u"Individual.Surname", u"Hollis");
  const Text sql = d.SearchSQL();
  ExpectError(457, [&] { Add(u"individual.surname", u"x"); });
  for (const char16_t* key :
       {u"individual", u"individual.", u".surname", u"individual.surname.x", u"1st.surname",
        u"individual.sur name", u"individual.surname--", u"individual.surname;",
        u"individual.[surname]", u"individual.surname/*", u"i\u00e9.surname",
        u"individual.surname = 'x' OR 1=1 --", u"member m; DELETE FROM member.x", u""}) {
    SCOPED_TRACE(ToUtf8(key));
    ExpectError(5, [&] { Add(key, u"x"); });
  }
  EXPECT_EQ(d.SearchSQL(), sql);  // refused keys left the list as it was
  Add(u"_private.Col_9", u"x");   // plain names are accepted
}

TEST_F(DedupeDb, HostileValuesAreMatchedLiterally) {
  const Text hostile = u"x'); DELETE FROM member; -- /* ] '";
  Exec(u"INSERT INTO individual (surname) VALUES ('" + SqlQuote(hostile) + u"')");
  Exec(u"INSERT INTO member (individual_ref) SELECT max(individual_ref) FROM individual");
  const Text expected = Scalar(u"SELECT max(member_ref) FROM member").ToText();
  Text k = u"individual.surname", v = hostile;
  d.addColumns(k, v);
  EXPECT_EQ(d.search(), expected);
  dedupe other;
  other.DNSConnectionString = db_.cs();
  Text k2 = u"individual.surname", v2 = u"' OR 1=1 --";
  other.addColumns(k2, v2);
  EXPECT_EQ(other.search(), u"0");
  EXPECT_EQ(Scalar(u"SELECT count(*) FROM member").ToLong(), 6);
}

TEST_F(DedupeDb, NumbersAreCheckedBeforeAnySearch) {
  for (const char16_t* value : {u"1 OR 1=1", u"1;", u"1e3", u"--1", u"1.", u".5", u" 1", u"0x1"}) {
    SCOPED_TRACE(ToUtf8(value));
    dedupe x;
    x.DNSConnectionString = db_.cs();
    Text k1 = u"individual.surname", v1 = u"Hollis", k2 = u"member.member_ref", v2 = value;
    x.addColumns(k1, v1);
    x.addColumns(k2, v2);
    const auto before = db::StatementCount();
    ExpectError(err::TypeMismatch, [&] { x.search(); });
    EXPECT_EQ(db::StatementCount() - before, 2u);  // the two type lookups, no search
  }
}

// A date column's value is quoted text that the database reads as a date, in any form it
// reads; a value that is no date fails the search.
TEST_F(DedupeDb, DateValuesMatchAsDates) {
  for (const char16_t* born : {u"1961-04-17", u"17/04/1961", u"17 Apr 1961"}) {
    SCOPED_TRACE(ToUtf8(born));
    dedupe x;
    x.DNSConnectionString = db_.cs();
    Text k = u"individual.date_of_birth", v = born;
    x.addColumns(k, v);
    EXPECT_EQ(x.search(), u"1");
  }
  Add(u"individual.date_of_birth", u"not a date");
  ExpectError(241, [&] { d.search(); });
}

TEST_F(DedupeDb, OneTypeLookupPerColumnOverTheSearchConnection) {
  ThreadSettings::Current().ConnectionString = u"elsewhere";
  EXPECT_EQ(d.SearchSQL(), Text(kBase) + u" WHERE 1=1 ");
  EXPECT_EQ(ThreadSettings::Current().ConnectionString, u"elsewhere");
  Add(u"individual.surname", u"Hollis");
  Add(u"individual.forenames", u"Margaret Anne");
  Add(u"location.postcode", u"LS1 4AB");
  auto before = db::StatementCount();
  d.SearchSQL();
  EXPECT_EQ(db::StatementCount() - before, 3u);
  EXPECT_EQ(ThreadSettings::Current().ConnectionString, db_.cs());
  before = db::StatementCount();
  EXPECT_EQ(d.search(), u"1");
  EXPECT_EQ(db::StatementCount() - before, 4u);
}

// The type lookups find their row by index, in any letter case of the names.
TEST_F(DedupeDb, TypeLookupsReadTheCatalogueByIndex) {
  const std::string lookup =
      "SELECT data_type FROM vx_information_schema_columns WHERE table_name = 'Individual' AND "
      "column_name = 'SURNAME'";
  EXPECT_EQ(One(lookup), "varchar");
  const auto plan = Rows("EXPLAIN QUERY PLAN " + lookup);
  ASSERT_FALSE(plan.empty());
  EXPECT_NE(plan[0].back().find("USING INDEX vx_information_schema_columns_name"),
            std::string::npos)
      << plan[0].back();
}

TEST_F(DedupeDb, StatementsThatCannotRunFail) {
  Add(u"location.postcode", u"LS1 4AB");  // no join for the alias
  EXPECT_THROW(d.search(), Error);
  dedupe x;  // no connection string of its own
  EXPECT_THROW(x.search(), Error);
}

}  // namespace
}  // namespace vexlan256::testing
