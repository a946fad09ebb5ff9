#include "platform/db/path_watch.hpp"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace vexlan256::db {

namespace {

// Moves on in a forked child: the watches made before share their queues with the
// parent, so the child neither reads nor trusts them.
std::atomic<unsigned> fork_epoch{0};

struct Registry {
  std::mutex m;
  std::unordered_map<std::string, std::weak_ptr<PathWatch>> watches;
  std::size_t pruneAt = 64;
};

// Never destroyed: connections of other threads may still take watches while the
// process exits.
Registry& Watches() {
  static Registry* const registry = [] {
    auto* r = new Registry;
    ::pthread_atfork([] { Watches().m.lock(); }, [] { Watches().m.unlock(); },
                     [] {
                       fork_epoch.fetch_add(1);
                       Watches().m.unlock();
                     });
    return r;
  }();
  return *registry;
}

// File systems whose every change is made by this machine's kernel, and so seen by
// inotify. On others (NFS, SMB, FUSE, 9p, cluster file systems, anything unknown) a
// change made elsewhere raises no event, and the path is checked with stat.
bool LocalFileSystem(const char* folder) {
  struct statfs fs {};
  if (::statfs(folder, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // zfs
    case 0xF2F52010:  // f2fs
    case 0xCA451A4E:  // bcachefs
      return true;
    default:
      return false;
  }
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Entry changes in a watched folder, and the folder itself going away. IN_ONLYDIR with
// IN_DONT_FOLLOW refuses a symbolic link, whose target's path would not be watched.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// Reads per drain before the watch gives up for a stat: a folder changing faster than
// its events can be read tells nothing in time.
constexpr int kMaxReads = 1024;

}  // namespace

std::shared_ptr<PathWatch> PathWatch::Of(const std::string& path) {
  if (path.empty() || path.front() != '/') return nullptr;
  std::vector<std::string> parts;
  for (std::size_t at = 1; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  if (parts.empty()) return nullptr;
  for (const auto& p : parts)
    if (p == "." || p == "..") return nullptr;

  Registry& registry = Watches();
  std::lock_guard lock(registry.m);
  auto& slot = registry.watches[path];
  if (auto kept = slot.lock(); kept && kept->Valid()) return kept;

  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  std::shared_ptr<PathWatch> watch(new PathWatch(fd, fork_epoch.load(), path));
  // From the root down: a folder replaced while the ones below it are being watched
  // shows as an entry change in the folder above, watched already.
  std::string folder = "/";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const int wd = ::inotify_add_watch(fd, folder.c_str(), kMask);
    if (wd < 0 || !LocalFileSystem(folder.c_str())) return nullptr;
    watch->watches_.push_back({wd, parts[k], k + 1 == parts.size()});
    if (folder.size() > 1) folder += '/';
    folder += parts[k];
  }
  if (IsLink(path)) return nullptr;  // nor may the file itself be one

  slot = watch;
  if (registry.watches.size() > registry.pruneAt) {
    std::erase_if(registry.watches, [](const auto& e) { return e.second.expired(); });
    registry.pruneAt = 2 * registry.watches.size() + 64;
  }
  return watch;
}

PathWatch::~PathWatch() { ::close(fd_); }

bool PathWatch::Valid() const { return valid_.load() && forkEpoch_ == fork_epoch.load(); }

std::optional<std::uint64_t> PathWatch::Generation() {
  if (!Valid()) return std::nullopt;
  // The kernel queues an entry change's event before the call that made it returns, so
  // an empty queue (and no other thread holding events it took) means nothing changed.
  int pending = 0;
  if (::ioctl(fd_, FIONREAD, &pending) != 0) {
    valid_.store(false);
    return std::nullopt;
  }
  if (pending > 0 || draining_.load() > 0) Drain();
  if (!valid_.load()) return std::nullopt;
  return generation_.load();
}

void PathWatch::Drain() {
  draining_.fetch_add(1);
  {
    std::lock_guard lock(drain_);
    alignas(inotify_event) char buf[4096];
    for (int reads = 0;; ++reads) {
      if (reads == kMaxReads) {
        valid_.store(false);
        break;
      }
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) valid_.store(false);
        break;
      }
      for (ssize_t at = 0; at < n;) {
        inotify_event ev{};
        std::memcpy(&ev, buf + at, sizeof ev);
        Take(ev.wd, ev.mask, ev.len ? buf + at + sizeof(inotify_event) : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
      }
    }
  }
  draining_.fetch_sub(1);
}

void PathWatch::Take(int wd, std::uint32_t mask, const char* name) {
  // Lost events, or a watched folder gone: the watches no longer cover the path.
  if (mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)) {
    valid_.store(false);
    return;
  }
  for (const Watched& w : watches_) {
    if (w.wd != wd || w.name != name) continue;
    // The file's entry changed: a stat tells whether it is another file now (unless it is
    // a symbolic link now, whose target's path is not watched). A folder's entry changed:
    // the folders below may be others, no longer watched.
    if (!w.file || IsLink(path_)) valid_.store(false);
    if (w.file) generation_.fetch_add(1);
  }
}

}  // namespace vexlan256::db
