// A thread's connection pool ends with the thread; whatever runs after it on that thread
// (the destructor of a static or thread-local object made before the pool) still opens,
// uses, releases and clears connections, unpooled, without touching the freed pool.
#include <gtest/gtest.h>

#include <thread>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// Made before the thread's pool, so destroyed after it.
struct AfterThePool {
  const Text* cs = nullptr;
  std::int32_t* seen = nullptr;
  ~AfterThePool() {
    if (!cs) return;
    db::ClearPool();
    db::SetPooling(true);
    auto c = db::Open(*cs);
    *seen = c->Open(u"SELECT count(*) FROM web_config")->Field(0).ToLong();
    c->Close();  // released to a pool that is gone
    db::ClearPool();
  }
};

TEST(PoolLifetime, ConnectionsUsedAfterTheThreadsPoolIsGoneWorkUnpooled) {
  TempDatabase db;
  const Text cs = db.cs();
  std::int32_t seen = -1, before = -1;
  std::thread([&] {
    thread_local AfterThePool late;
    late.cs = &cs;
    late.seen = &seen;
    auto c = db::Open(cs);  // makes the pool, after `late`
    before = c->Open(u"SELECT count(*) FROM web_config")->Field(0).ToLong();
    c->Close();
  }).join();
  EXPECT_GT(before, 0);
  EXPECT_EQ(seen, before);
}

}  // namespace
}  // namespace vexlan256::testing
