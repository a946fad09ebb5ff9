// The sample site's workers: up to a fixed number of threads, each connection answered
// by the worker that went idle last. The HTTP library's own pool wakes the worker that
// has waited longest, so every one of its threads in turn opens database connections of
// its own (each with its page and statement caches); here only as many threads as there
// are clients at once ever serve, and the rest are never started.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexlan256::site {

class WorkerPool : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t most) : most_(most) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() override { shutdown(); }

  void enqueue(std::function<void()> job) override;
  // Lets the workers finish every job given, then ends them.
  void shutdown() override;

  // Threads started so far, and of them those waiting for a job.
  std::size_t Started();
  std::size_t Idle();

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> job;
    std::thread thread;
  };
  void Serve(Worker& w);

  const std::size_t most_;
  std::mutex m_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idle_;                  // the last to go idle at the back
  std::deque<std::function<void()>> waiting_;  // jobs while every worker is busy
  bool stopping_ = false;
};

}  // namespace vexlan256::site
