// Several connections on one embedded database: a transaction holds the write lock from
// its start, and a writer waits for a lock held by another for up to the busy timeout.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "db/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

TEST(Writers, TransactionTakesTheWriteLockAtItsStartAndOthersWaitForIt) {
  TempDatabase db(false);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.path().c_str(), &other), SQLITE_OK);
  auto c = db::Open(db.cs());
  c->Open(u"BEGIN TRANSACTION");
  c->Open(u"SELECT count(*) FROM location");
  // Another client cannot write in between, so the transaction's later write cannot fail.
  EXPECT_EQ(sqlite3_exec(other, "INSERT INTO location (town) VALUES ('other')", nullptr, nullptr,
                         nullptr),
            SQLITE_BUSY);
  c->Open(u"INSERT INTO location (town) VALUES ('mine')");
  c->Open(u"COMMIT");

  // A lock held for less than the busy timeout is waited for.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_NO_THROW(c->Open(u"INSERT INTO location (town) VALUES ('after the wait')"));
  release.join();
  EXPECT_EQ(c->Open(u"SELECT count(*) FROM location")->Field(0).ToLong(), 2);
  c->Close();
  db::ClearPool();

  // One held longer is error 1222.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    auto d = db::Open(db.cs() + u";Timeout=100");
    d->Open(u"BEGIN TRANSACTION");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 1222);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

}  // namespace
}  // namespace vexlan256::testing
