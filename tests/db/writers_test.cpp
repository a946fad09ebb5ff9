// Several connections on one embedded database: a transaction holds the write lock from
// its start, and a writer waits for a lock held by another for up to the busy timeout.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

TEST(Writers, TransactionTakesTheWriteLockAtItsStartAndOthersWaitForIt) {
  TempDatabase db(false);
  sqlite3* other = nullptr;
  ASSERT_EQ(OpenSqlite(db.path(), &other), SQLITE_OK);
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

// Writers of one file in this process take their turns in the order they asked, however
// long each waited (the busy handler's back-off would let a late one overtake).
TEST(Writers, UnitsOfOneFileAreServedInTheOrderTheyBegan) {
  TempDatabase db(false);
  auto first = db::Open(db.cs());
  first->Begin();
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&, i] {
      auto c = db::Open(db.cs());
      c->Begin();
      {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(i);
      }
      c->Open(u"INSERT INTO location (town) VALUES ('writer')");
      c->Commit();
      c->Close();
    });
    // The next one asks after this one is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  first->Commit();
  first->Close();
  for (auto& w : writers) w.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  auto c = db::Open(db.cs());
  EXPECT_EQ(c->Open(u"SELECT count(*) FROM location")->Field(0).ToLong(), 4);
}

// A writer that gives up waiting (error 1222) leaves no turn behind that blocks the
// writers after it; the connection string's Synchronous= chooses the durability.
TEST(Writers, AWriterThatGaveUpBlocksNobodyAndDurabilityIsChosenByName) {
  TempDatabase db(false);
  auto holder = db::Open(db.cs());
  holder->Begin();
  auto impatient = db::Open(db.cs() + u";Timeout=100");
  try {
    impatient->Begin();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 1222);
  }
  holder->Rollback();
  auto later = db::Open(db.cs() + u";Timeout=1000");
  EXPECT_NO_THROW(later->Begin());
  later->Rollback();
  EXPECT_NO_THROW(impatient->Begin());
  impatient->Rollback();

  for (const char16_t* sync : {u"NORMAL", u"normal", u"FULL"}) {
    auto c = db::Open(db.cs() + u";Synchronous=" + sync);
    c->Begin();
    c->Open(u"INSERT INTO location (town) VALUES ('durable')");
    c->Commit();
  }
  try {
    db::Open(db.cs() + u";Synchronous=OFF");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 4060);
  }
}

}  // namespace
}  // namespace vexlan256::testing
