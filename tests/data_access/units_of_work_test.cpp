// Units of work over the data access calls: one connection and one transaction per
// unit, committed or rolled back as a whole, nested units joining the outer one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data_access/data_access.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// Locations made by a test carry address1 'unit'.
class UnitsOfWork : public SampleDbTest {
 protected:
  void Add(const char16_t* town) {
    ExecuteSql(Text(u"INSERT INTO location (address1, town) VALUES ('unit', '") + town + u"')");
  }
  // What another connection sees: the committed towns, in order.
  std::string Committed() {
    auto c = db::Open(db_.cs());
    auto rows = c->Open(u"SELECT town FROM location WHERE address1 = 'unit' ORDER BY town");
    std::string towns;
    for (; !rows->Eof(); rows->MoveNext()) towns += ToUtf8(rows->Field(0).ToText()) + " ";
    c->Close();
    return towns;
  }
};

TEST_F(UnitsOfWork, CommitsOnReturnAndRollsBackOnFailure) {
  AsOneUnit([&] {
    Add(u"A");
    Add(u"B");
    // The unit's own calls see its changes; other connections do not, yet.
    EXPECT_EQ(LookupValue(u"SELECT count(*) FROM location WHERE address1 = 'unit'").ToText(), u"2");
    EXPECT_EQ(Committed(), "");
  });
  EXPECT_EQ(Committed(), "A B ");

  EXPECT_THROW(AsOneUnit([&] {
                 Add(u"C");
                 ExecuteSql(u"INSERT INTO no_such_table VALUES (1)");
               }),
               Error);
  EXPECT_EQ(Committed(), "A B ");

  // A failure outside the database unwinds the same way.
  EXPECT_THROW(AsOneUnit([&] {
                 Add(u"D");
                 Raise(err::TypeMismatch);
               }),
               Error);
  EXPECT_EQ(Committed(), "A B ");
  EXPECT_FALSE(InUnitOfWork());
}

TEST_F(UnitsOfWork, NestedUnitsJoinTheOuterOne) {
  EXPECT_THROW(AsOneUnit([&] {
                 Add(u"A");
                 AsOneUnit([&] { Add(u"B"); });  // its commit leaves the work to the outer unit
                 EXPECT_EQ(Committed(), "");
                 Raise(err::TypeMismatch);
               }),
               Error);
  EXPECT_EQ(Committed(), "");

  // Cancel: the outermost unit rolls back and carries on; a joined one raises, so that
  // the outer unit is undone as a whole.
  const Error failure(2627, u"duplicate", u"engine");
  {
    UnitOfWork unit;
    Add(u"C");
    unit.Cancel(failure);
    EXPECT_EQ(Committed(), "");
  }
  try {
    AsOneUnit([&] {
      Add(u"D");
      UnitOfWork inner;
      EXPECT_TRUE(inner.Joined());
      inner.Cancel(failure);
      ADD_FAILURE() << "a joined unit's Cancel must raise";
    });
    ADD_FAILURE() << "the failure must reach the outer unit's caller";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 2627);
  }
  EXPECT_EQ(Committed(), "");
}

// A connection taken by a caller inside a unit is the unit's: what it reads includes the
// unit's changes, and closing it leaves the unit working.
TEST_F(UnitsOfWork, HeldConnectionIsTheUnits) {
  AsOneUnit([&] {
    Add(u"A");
    auto c = OpenConnection();
    EXPECT_EQ(c->Open(u"SELECT count(*) FROM location WHERE address1 = 'unit'")->Field(0).ToLong(),
              1);
    EXPECT_THROW(c->Commit(), Error);
    c->Close();
    Add(u"B");
  });
  EXPECT_EQ(Committed(), "A B ");
}

// Another client holding the write lock: the unit fails at its first call, with the
// lock's error, and writes nothing; afterwards the same unit goes through.
TEST_F(UnitsOfWork, BusyDatabaseFailsBeforeAnyStatement) {
  ThreadSettings::Current().ConnectionString = db_.cs() + u";Timeout=100";
  sqlite3* other = nullptr;
  ASSERT_EQ(OpenSqlite(db_.path(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    AsOneUnit([&] { Add(u"A"); });
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 1222);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Committed(), "");
  AsOneUnit([&] { Add(u"A"); });
  EXPECT_EQ(Committed(), "A ");
}

// A NUL would end the SQL text early: every call refuses such a text before it runs,
// InsertAndGetId included (it does not read as a failed insert).
TEST_F(UnitsOfWork, SqlTextHoldingNulIsRefused) {
  const Text nul =
      Text(u"INSERT INTO location (address1, town) VALUES ('unit', 'a") + u'\0' + u"b')";
  for (auto call : {+[](const Text& s) { ExecuteSql(s); }, +[](const Text& s) { LookupValue(s); },
                    +[](const Text& s) { InsertAndGetId(s); }}) {
    try {
      call(nul);
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::InvalidArgument);
      EXPECT_NE(e.description.find(u"NUL character"), Text::npos) << ToUtf8(e.description);
    }
  }
  EXPECT_EQ(Committed(), "");
}

}  // namespace
}  // namespace vexlan256::testing
