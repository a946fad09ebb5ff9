/*
 * Reads whole files and replaces them so that a reader finds either the old content or the new,
 * not a half-written mix. ReplaceFile follows symbolic links, writes a temporary file in the
 * target's folder, flushes it and renames it over the target; a failed step removes the temporary
 * file and raises an error. LockedUpdate wraps a read, an edit and such a replacement in a lock on
 * a neighbouring ".lock" file, so updaters that use it take turns. Temporary names carry the
 * process id, which lets a later save clear what a killed one left.
 */
#include "platform/files/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>

#include "vexlan256/error.hpp"

namespace vexlan256::platform {

namespace {

constexpr std::int32_t kPermissionDenied = 70;
constexpr std::int32_t kFileAccess = 75;
constexpr std::int32_t kPathNotFound = 76;

// Shared by ReplaceFile, which creates these names, and RemoveLeftTemporaries, which deletes by
// them. After a change here, files left under the former prefix would no longer be found.
constexpr const char kTempPrefix[] = ".vexlan256-save-";

// Turns an errno into one of the three numbers above, with kFileAccess for whatever is not listed:
// ENOTDIR gives 76, EROFS 70, ENOSPC 75. A `reason` replaces the system's wording in the message
// but does not affect the number.
[[noreturn]] void Fail(int sysErrno, const std::string& path, const char* what,
                       const char* reason = nullptr) {
  std::int32_t number = kFileAccess;
  if (sysErrno == ENOENT || sysErrno == ENOTDIR) number = kPathNotFound;
  if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS) number = kPermissionDenied;
  Raise(number, StandardDescription(number) + u": " +
                    FromUtf8(std::string(what) + " " + path + " (" +
                             (reason ? reason : std::strerror(sysErrno)) + ")"));
}

// Owns one descriptor and closes it on every way out, exceptions included. Copying is disabled
// because two owners would close the same number twice. A negative value from a failed open is
// accepted and left alone.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting a failed close (a late write error on some file systems).
  bool Close() {
    const int fd = fd_;
    // Cleared before the close and whatever its result, so the destructor cannot close a number
    // the system may have given to another file by then.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered, so the next one resumes at `done`. On failure
    // errno is left for the caller to report.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "a.docx" gives ".", "/a.docx" gives "/" and "/x/a.docx" gives "/x".
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string RandomPart() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string s(6, 'a');
  // The -1 leaves out the array's closing zero. Names may still repeat; O_EXCL in ReplaceFile
  // settles that.
  for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s;
}

// Removes the temporary files in `folder` that a save killed before its rename left:
// those of a process that no longer runs, and those of the older unnumbered form
// (".vexlan256-save-XXXXXX") once they are an hour old.
void RemoveLeftTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::size_t prefix = sizeof kTempPrefix - 1;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix, kTempPrefix) != 0) continue;
    const std::string rest = name.substr(prefix);
    const std::string path = folder + "/" + name;
    const std::size_t dash = rest.find('-');
    bool gone = false;
    // True when digits alone stand before the first dash: "123-abcdef" has its dash and its first
    // non-digit both at 3.
    if (dash != std::string::npos && dash > 0 && rest.find_first_not_of("0123456789") == dash) {
      const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
      // Signal 0 only asks whether the process exists. Just ESRCH counts as gone, since EPERM
      // means it runs under another user. Saves under way in this process keep their files, as its
      // own id is alive.
      gone = pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    } else if (rest.size() == 6) {
      struct stat st {};
      gone = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             st.st_mtime < std::time(nullptr) - 3600;
    }
    if (gone) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the check
  // of the file type then turns it away.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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

// Follows links so that the rename replaces the file they lead to and the link itself survives. A
// link to a missing file gives that file's path, which a save can then create.
std::string SaveTarget(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string link(buf, static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: "/a/cur" pointing to "docs/x" gives
    // "/a/docs/x".
    p = link.front() == '/' ? link : DirectoryOf(p) + "/" + link;
  }
  return p;  // a loop of links: the rename below fails on it as a path would
}

void ReplaceFile(const std::string& requested, const std::string& bytes, const char* what) {
  if (requested.empty()) Fail(ENOENT, requested, what);
  const std::string path = SaveTarget(requested);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode))
    Fail(EISDIR, path, what, S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");

  const std::string folder = DirectoryOf(path);
  RemoveLeftTemporaries(folder);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "/" + kTempPrefix + std::to_string(::getpid()) + "-" + RandomPart();
    // 0666: the system takes the umask off, as for any new file.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; other errors would repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) Fail(errno, path, what);
  Fd out(fd);
  bool ok = WriteAll(out.get(), bytes);
  if (ok && exists) {
    // The rename brings the temporary file's mode along, so the old permissions are copied first.
    // The mask drops the file type bits.
    ok = ::fchmod(out.get(), st.st_mode & 07777) == 0;
    if (ok && ::fchown(out.get(), st.st_uid, st.st_gid) != 0) {
      // Only the superuser may give a file away: the file is then the saver's own.
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(out.get()) == 0;
  // Kept now because the close and the unlink below can overwrite errno.
  int saved = errno;
  if (!out.Close() && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Fail(saved, path, what);
  }
  // The rename itself reaches the disk with the folder.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

void LockedUpdate(
    const std::string& requested,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& edit) {
  if (requested.empty()) Fail(ENOENT, requested, "cannot write the file");
  const std::string path = SaveTarget(requested);
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode))
    Fail(EISDIR, path, "cannot write the file",
         S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");

  // The lock needs a file of its own: ReplaceFile puts a new file under `path`, and a lock on the
  // old one would not hold back those who open the new. It is released when `lock` closes.
  Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (lock.get() < 0) Fail(errno, path, "cannot write the file");
  while (::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) Fail(errno, path, "cannot write the file");

  // Read under the lock: what another updater wrote before us is the base of our edit.
  exists = ::stat(path.c_str(), &st) == 0;
  std::optional<std::string> current;
  if (exists) {
    if (!S_ISREG(st.st_mode))
      Fail(EISDIR, path, "cannot write the file", "it is not a regular file");
    // A file without write permission is read-only for every user, as a file with the
    // read-only attribute is on Windows.
    if ((st.st_mode & 0222) == 0) Fail(EACCES, path, "cannot write the read-only file");
    // The rename needs write permission on the folder only, so without these checks a protected
    // file would be replaced all the same.
    if (::access(path.c_str(), W_OK) != 0) Fail(errno, path, "cannot write the file");
    current = ReadWholeFile(path);
    if (!current) Fail(errno ? errno : EIO, path, "cannot read the file");
  }
  // Gets nullopt for a missing file and an empty string for an empty one; returning nullopt leaves
  // the file as it is. It runs with the lock held, so a nested LockedUpdate on the same path would
  // wait forever.
  std::optional<std::string> next = edit(current);
  if (!next) return;
  ReplaceFile(path, *next);
}

}  // namespace vexlan256::platform
