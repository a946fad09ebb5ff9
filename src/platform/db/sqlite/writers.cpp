#include "platform/db/sqlite/writers.hpp"

#include <sys/stat.h>

#include <map>
#include <thread>
#include <utility>

namespace vexlan256::db::engine_detail {

bool WriterQueue::Enter(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_);
  const std::uint64_t ticket = next_++;
  if (cv_.wait_for(lock, timeout, [&] { return serving_ == ticket; })) return true;
  abandoned_.insert(ticket);
  return false;
}

void WriterQueue::Leave() {
  {
    std::lock_guard<std::mutex> lock(m_);
    ++serving_;
    while (abandoned_.erase(serving_) != 0) ++serving_;
  }
  cv_.notify_all();
}

std::shared_ptr<WriterQueue> WriterQueue::Of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  static std::mutex registryMutex;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<WriterQueue>> registry;
  std::lock_guard<std::mutex> lock(registryMutex);
  std::weak_ptr<WriterQueue>& slot = registry[{st.st_dev, st.st_ino}];
  std::shared_ptr<WriterQueue> q = slot.lock();
  if (!q) slot = q = std::make_shared<WriterQueue>();
  return q;
}

int BusyWait::Handler(void* arg, int count) {
  auto* self = static_cast<BusyWait*>(arg);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) self->start = now;
  if (now - self->start >= std::chrono::milliseconds(self->timeoutMs)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(count < 20 ? 100 : 1000));
  return 1;
}

}  // namespace vexlan256::db::engine_detail
