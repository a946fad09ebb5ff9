// The site's workers: a connection goes to the worker that went idle last, so requests
// one after another are served by one thread (and its database connections), and no
// more threads start than jobs ever ran at once, up to the limit.
#include "site/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace vexlan256::testing {
namespace {

TEST(WorkerPool, ThreadsReusedLastIdleFirstAndNoMoreStartedThanRunAtOnce) {
  site::WorkerPool pool(8);
  // Three jobs at once start three workers.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  for (int i = 0; i < 3; ++i)
    pool.enqueue([&] {
      ++running;
      released.wait();
    });
  while (running < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  release.set_value();
  auto allIdle = [&] {
    while (pool.Idle() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  allIdle();

  // Then one job at a time: always the same worker, and no new one.
  std::set<std::thread::id> served;
  for (int i = 0; i < 20; ++i) {
    std::promise<std::thread::id> done;
    pool.enqueue([&] { done.set_value(std::this_thread::get_id()); });
    served.insert(done.get_future().get());
    allIdle();  // the worker is back on the idle list before the next job
  }
  EXPECT_EQ(served.size(), 1u);
  EXPECT_EQ(pool.Started(), 3u);
}

TEST(WorkerPool, ConcurrentJobsBeyondTheLimitWaitAndShutdownFinishesThem) {
  std::atomic<int> done{0};
  {
    site::WorkerPool pool(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 6; ++i)
      pool.enqueue([&] {
        released.wait();
        ++done;
      });
    EXPECT_EQ(pool.Started(), 2u);
    release.set_value();
    pool.shutdown();
    EXPECT_EQ(done.load(), 6);
    pool.enqueue([&] { ++done; });  // after shutdown: refused
  }
  EXPECT_EQ(done.load(), 6);
}

}  // namespace
}  // namespace vexlan256::testing
