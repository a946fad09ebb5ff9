#include "platform/ini/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "vexlan256/error.hpp"

namespace vexlan256::platform {

namespace {

constexpr std::int32_t kPermissionDenied = 70;
constexpr std::int32_t kFileAccess = 75;
constexpr std::int32_t kPathNotFound = 76;

[[noreturn]] void Fail(int sysErrno, const std::string& path, const char* what) {
  std::int32_t number = kFileAccess;
  if (sysErrno == ENOENT || sysErrno == ENOTDIR) number = kPathNotFound;
  if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS) number = kPermissionDenied;
  Raise(number,
        StandardDescription(number) + u": " +
            FromUtf8(std::string(what) + " " + path + " (" + std::strerror(sysErrno) + ")"));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows a symbolic link so that the update replaces the file it names, not the link.
std::string TargetPath(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
  }
  return path;
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(rng() & 0xFFFFFF);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

void LockedUpdate(
    const std::string& requested,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& edit) {
  if (requested.empty()) Fail(ENOENT, requested, "cannot write the file");
  const std::string path = TargetPath(requested);
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(EISDIR, path, "cannot write the file");

  Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (lock.get() < 0) Fail(errno, path, "cannot write the file");
  while (::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) Fail(errno, path, "cannot write the file");

  // Read under the lock: what another updater wrote before us is the base of our edit.
  exists = ::stat(path.c_str(), &st) == 0;
  std::optional<std::string> current;
  if (exists) {
    if (!S_ISREG(st.st_mode)) Fail(EISDIR, path, "cannot write the file");
    // A file without write permission is read-only for every user, as a file with the
    // read-only attribute is on Windows.
    if ((st.st_mode & 0222) == 0) Fail(EACCES, path, "cannot write the read-only file");
    if (::access(path.c_str(), W_OK) != 0) Fail(errno, path, "cannot write the file");
    current = ReadWholeFile(path);
    if (!current) Fail(errno ? errno : EIO, path, "cannot read the file");
  }
  std::optional<std::string> next = edit(current);
  if (!next) return;

  std::string temp =
      DirectoryOf(path) + "/." + path.substr(path.rfind('/') + 1) + ".tmp" + UniqueSuffix();
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.get() < 0) Fail(errno, path, "cannot write the file");
  bool ok = WriteAll(out.get(), *next) &&
            (!exists || ::fchmod(out.get(), st.st_mode & 07777) == 0) && ::fsync(out.get()) == 0;
  int saved = errno;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (ok) saved = errno;
    ::unlink(temp.c_str());
    Fail(saved, path, "cannot write the file");
  }
}

}  // namespace vexlan256::platform
