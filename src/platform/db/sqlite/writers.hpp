// The writers of one database file in this process: their queue for SQLite's one write
// lock, and the busy handler for a lock held outside it. Internal to the embedded engine.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;

namespace vexlan256::db::engine_detail {

// The writers of one database file in this process, served in the order they asked:
// SQLite lets one writer in at a time, and its busy handler's growing sleeps let a late
// writer overtake one that has waited long. A writer takes a ticket and waits for it
// to come up; one that gives up leaves its ticket to be skipped.
class WriterQueue {
 public:
  WriterQueue() = default;
  WriterQueue(const WriterQueue&) = delete;
  WriterQueue& operator=(const WriterQueue&) = delete;
  ~WriterQueue();

  // Waits up to `timeout` for this writer's turn; false when it did not come.
  bool Enter(std::chrono::milliseconds timeout);
  void Leave();

  // The queue of the file `path` names (by device and inode, so that every spelling of
  // its path shares one); null when the file cannot be asked.
  static std::shared_ptr<WriterQueue> Of(const std::string& path);

  // Group commit: the writers' commits are written to the log without waiting for the
  // disk, so the next writer's turn does not wait for this one's sync; before a commit
  // returns, one writer syncs the log for every commit written before its sync began,
  // and the others it covers wait for that sync instead of making their own.
  //
  // A commit was written to the log (not yet synced): its number.
  std::uint64_t Written();
  // Returns once commit `n` is on disk; `sync` syncs the log and gives SQLite's result
  // code, which is returned when it fails. A sync that failed fails every commit it was
  // to cover, even after a later sync succeeds (the system may have dropped their pages).
  template <class Sync>
  int Synced(std::uint64_t n, Sync&& sync);

  // Asks for a checkpoint of the log (copying it into the database), run on a thread
  // of the file's own with a connection of its own, in the next turn of the queue, so
  // that no writer's call makes the copy; false when that thread cannot run, and the
  // caller checkpoints itself.
  bool CheckpointSoon();

 private:
  void Checkpoints();
  // A ticket, and the wait for its turn (false, and the ticket skipped, after `timeout`).
  std::uint64_t Take();
  bool WaitFor(std::uint64_t ticket, std::chrono::milliseconds timeout);
  // A ticket whose turn will not be used: skipped, or passed on when it has come.
  void GiveUp(std::uint64_t ticket);

  std::string path_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool checkpointDue_ = false, stopping_ = false, checkpointerFailed_ = false;
  std::uint64_t checkpointTicket_ = 0;  // the due checkpoint's turn
  std::thread checkpointer_;

  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0, serving_ = 0;
  std::set<std::uint64_t> abandoned_;

  std::mutex syncMutex_;
  std::condition_variable syncDone_;
  std::uint64_t written_ = 0, synced_ = 0;
  bool syncing_ = false;
  struct Failed {
    std::uint64_t after, upTo;  // the commits after `after` up to `upTo`
    int rc;
  };
  std::vector<Failed> failed_;
};

template <class Sync>
int WriterQueue::Synced(std::uint64_t n, Sync&& sync) {
  std::unique_lock<std::mutex> lock(syncMutex_);
  for (;;) {
    for (const Failed& f : failed_)
      if (n > f.after && n <= f.upTo) return f.rc;
    if (synced_ >= n) return 0;
    if (syncing_) {
      syncDone_.wait(lock);
      continue;
    }
    syncing_ = true;
    const std::uint64_t from = synced_, upTo = written_;
    lock.unlock();
    const int rc = sync();
    lock.lock();
    syncing_ = false;
    if (rc == 0)
      synced_ = std::max(synced_, upTo);
    else
      failed_.push_back({from, upTo, rc});
    syncDone_.notify_all();
  }
}

// A connection's commits under its file's group commit (synchronous=FULL on a WAL file):
// SQLite writes each commit without a sync, the log hook records it, and Settle makes it
// durable before the call that committed returns.
class CommitSync {
 public:
  // Takes over SQLite's log hook on `db`, and with it the automatic checkpoint.
  void Attach(sqlite3* db, std::shared_ptr<WriterQueue> queue);
  // Syncs the log for the commits recorded (0 when none are waiting, or SQLite's code
  // of a failed sync), then asks for the checkpoint that fell due.
  int Settle();

 private:
  static int Hook(void* self, sqlite3* db, const char* name, int pages);
  sqlite3* db_ = nullptr;
  std::shared_ptr<WriterQueue> queue_;
  std::uint64_t pending_ = 0;  // the last commit not yet known to be on disk
  bool checkpointDue_ = false;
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
