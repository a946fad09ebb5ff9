#include "site/worker_pool.hpp"

#include <utility>

namespace vexlan256::site {

void WorkerPool::enqueue(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(m_);
  if (stopping_) return;
  if (!idle_.empty()) {
    Worker* w = idle_.back();
    idle_.pop_back();
    w->job = std::move(job);
    w->wake.notify_one();
  } else if (workers_.size() < most_) {
    auto w = std::make_unique<Worker>();
    w->job = std::move(job);
    Worker* self = w.get();
    workers_.push_back(std::move(w));
    self->thread = std::thread([this, self] { Serve(*self); });
  } else {
    waiting_.push_back(std::move(job));
  }
}

void WorkerPool::Serve(Worker& w) {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    std::function<void()> job = std::move(w.job);
    w.job = nullptr;
    if (!job && !waiting_.empty()) {
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    if (job) {
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (stopping_) return;
    idle_.push_back(&w);
    w.wake.wait(lock, [&] { return w.job || stopping_; });
    if (!w.job) {
      // Woken to stop: off the idle list, with the jobs still waiting done first.
      std::erase(idle_, &w);
    }
  }
}

void WorkerPool::shutdown() {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (stopping_) return;
    stopping_ = true;
    for (Worker* w : idle_) w->wake.notify_one();
  }
  // No worker is added once stopping: the list is read without the lock.
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
}

std::size_t WorkerPool::Started() {
  std::lock_guard<std::mutex> lock(m_);
  return workers_.size();
}

std::size_t WorkerPool::Idle() {
  std::lock_guard<std::mutex> lock(m_);
  return idle_.size();
}

}  // namespace vexlan256::site
