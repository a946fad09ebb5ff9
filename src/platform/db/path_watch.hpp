// Whether the file an absolute path names may have changed, told by the kernel's change
// events on the folders along the path (inotify) instead of a stat of the path at every
// use: a pooled connection checks the file at each checkout, and a stat's path lookup
// was the largest cost of a pooled one-row statement.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexlan256::db {

class PathWatch {
 public:
  // The process's watch of `path`, shared by every connection to it; null when the path
  // cannot be watched: a relative path, a symbolic link, "." or ".." on the way, a
  // folder on a file system whose changes may come from another machine, or no inotify
  // instance to be had. The caller then stats the path at every check.
  static std::shared_ptr<PathWatch> Of(const std::string& path);

  // A number that moves on whenever the entry of the path's file, or of a folder on its
  // way, was created, removed or renamed, counting every change that completed before
  // this call (by any process on this machine). Nullopt when the watch can no longer
  // tell: its event queue overflowed, a folder on the way was replaced or removed, or
  // the process forked since (the child shares the parent's queue). The caller then
  // checks with stat and takes a new watch from Of().
  std::optional<std::uint64_t> Generation();

  ~PathWatch();
  PathWatch(const PathWatch&) = delete;
  PathWatch& operator=(const PathWatch&) = delete;

 private:
  struct Watched {
    int wd;
    std::string name;  // the entry watched in that folder
    bool file;         // the path's last entry (else a folder on the way)
  };
  PathWatch(int fd, unsigned forkEpoch, std::string path)
      : fd_(fd), forkEpoch_(forkEpoch), path_(std::move(path)) {}
  bool Valid() const;
  void Drain();
  void Take(int wd, std::uint32_t mask, const char* name);

  const int fd_;
  const unsigned forkEpoch_;
  const std::string path_;
  std::vector<Watched> watches_;
  std::atomic<std::uint64_t> generation_{1};
  std::atomic<bool> valid_{true};
  // Threads taking events off the queue now: a thread that finds the queue empty must
  // still wait for them, since the events they hold may not be counted yet.
  std::atomic<int> draining_{0};
  std::mutex drain_;
};

}  // namespace vexlan256::db
