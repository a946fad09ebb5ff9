// The writers of one database file in this process: their queue for SQLite's one write
// lock, and the busy handler for a lock held outside it. Internal to the embedded engine.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vexlan256::db::engine_detail {

// The writers of one database file in this process, served in the order they asked:
// SQLite lets one writer in at a time, and its busy handler's growing sleeps let a late
// writer overtake one that has waited long. A writer takes a ticket and waits for it
// to come up; one that gives up leaves its ticket to be skipped.
class WriterQueue {
 public:
  // Waits up to `timeout` for this writer's turn; false when it did not come.
  bool Enter(std::chrono::milliseconds timeout);
  void Leave();

  // The queue of the file `path` names (by device and inode, so that every spelling of
  // its path shares one); null when the file cannot be asked.
  static std::shared_ptr<WriterQueue> Of(const std::string& path);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0, serving_ = 0;
  std::set<std::uint64_t> abandoned_;
};

// SQLite's busy handler for a lock held by another process or by a statement outside
// the queue: short, even waits up to the timeout (SQLite's own sleep up to 100 ms at a
// time, so a waiter can sleep on long after the lock is free).
struct BusyWait {
  int timeoutMs = 5000;
  std::chrono::steady_clock::time_point start;
  static int Handler(void* arg, int count);
};

}  // namespace vexlan256::db::engine_detail
