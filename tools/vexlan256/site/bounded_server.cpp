#include "site/bounded_server.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "site/guard.hpp"
#include "site/layout.hpp"

namespace vexlan256::site {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sent straight to the socket, it carries the headers the request layer gives every answer.
const std::string& TimeoutAnswer() {
  static const std::string body = "The request did not arrive in time; nothing was done.\n";
  static const std::string answer =
      "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n"
      "Content-Type: text/plain; charset=utf-8\r\nX-Frame-Options: DENY\r\n"
      "X-Content-Type-Options: nosniff\r\nReferrer-Policy: same-origin\r\n"
      "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  return answer;
}

// Threads of the server on a CPU: answering a request, or waiting on one for a
// kept-alive connection's next request (see DeadlineStream::Spin).
std::atomic<unsigned> busyThreads{0};

// Counts the calling thread as busy while it lives.
class Busy {
 public:
  Busy() { ++busyThreads; }
  ~Busy() { --busyThreads; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

// A connection's socket as the HTTP library reads and writes it. Every read waits at
// most the read timeout and never past the current request's deadline; the first read
// that runs out of time answers 408 and ends the connection (nothing else is sent).
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(socket_t fd, milliseconds readWait, milliseconds writeWait)
      : fd_(fd), readWait_(readWait), writeWait_(writeWait) {}

  void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  bool TimedOut() const { return timedOut_; }

  // Waits for a kept-alive connection's next request, at most `idle`, and takes in what
  // has come of it; false when none comes, the client closed or the server stops.
  bool AwaitRequest(milliseconds idle, const std::atomic<socket_t>& listening) {
    if (begin_ < end_) return true;
    if (Spin()) return begin_ < end_;
    const Clock::time_point until = Clock::now() + idle;
    while (listening != INVALID_SOCKET) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      if (!Poll(POLLIN, std::min(left, milliseconds(100)))) continue;
      ssize_t n;
      do n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      while (n < 0 && errno == EINTR);
      if (n > 0) {
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    }
    return false;
  }

  bool is_readable() const override {
    return !timedOut_ && (begin_ < end_ || Poll(POLLIN, ReadWait()));
  }
  bool is_writable() const override { return !timedOut_ && Poll(POLLOUT, writeWait_); }

  ssize_t read(char* ptr, size_t size) override {
    if (timedOut_) return -1;
    if (begin_ == end_) {
      // What was written is sent before waiting for more (a "100 Continue", say).
      if (!Flush()) return -1;
      // Past the deadline nothing more is taken, however fast it would come.
      if (Clock::now() >= deadline_ || !Poll(POLLIN, ReadWait())) {
        TimeOut();
        return -1;
      }
      ssize_t n;
      do n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  // An answer leaves whole: its headers are kept until its body follows (or the buffer
  // fills), so that the client reads one segment, not the headers alone and then the body.
  ssize_t write(const char* ptr, size_t size) override {
    if (timedOut_) return -1;
    if (out_.size() + size > kOutLimit && !Flush()) return -1;
    if (size > kOutLimit) return Send(ptr, size) ? static_cast<ssize_t>(size) : -1;
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // Sends what was written; false when the client does not take it in time.
  bool Flush() {
    const bool sent = out_.empty() || Send(out_.data(), out_.size());
    out_.clear();
    return sent;
  }

  // Asked for every request; a connection's ends do not change, so each is looked up once.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    if (!remote_) remote_ = Address(getpeername);
    if (remote_->second >= 0) std::tie(ip, port) = *remote_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (!local_) local_ = Address(getsockname);
    if (local_->second >= 0) std::tie(ip, port) = *local_;
  }
  socket_t socket() const override { return fd_; }

 private:
  // A kept-alive client mostly sends its next request within microseconds of reading the
  // answer. While the server has a CPU to spare, the next request is awaited on it for up
  // to kSpin: sleeping and being woken for it costs the connection more than the wait (a
  // context switch each way, and caches gone cold). True when the connection has its
  // answer (data, or its end).
  bool Spin() {
    static const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    if (busyThreads.load(std::memory_order_relaxed) >= cpus) return false;
    const Busy busy;
    const Clock::time_point until = Clock::now() + kSpin;
    do {
      const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      if (n > 0) {
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
    } while (Clock::now() < until);
    return false;
  }

  milliseconds ReadWait() const {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now());
    return std::max(milliseconds(0), std::min(readWait_, left));
  }

  // Waits for room only when the socket has none (mostly it has).
  bool Send(const char* ptr, std::size_t size) {
    while (size > 0) {
      ssize_t n;
      do n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      while (n < 0 && errno == EINTR);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!Poll(POLLOUT, writeWait_)) return false;
        continue;
      }
      if (n <= 0) return false;
      ptr += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Poll(short events, milliseconds wait) const {
    pollfd p{fd_, events, 0};
    int ready;
    do ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  // The client is told, if its side still reads, and what it already sent is taken off
  // the socket so that closing it does not reset the connection before the answer lands.
  void TimeOut() {
    timedOut_ = true;
    const std::string& answer = TimeoutAnswer();
    (void)!::send(fd_, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    for (int i = 0; i < 16 && ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT) > 0; ++i) {
    }
  }

  // The address and port of one end; port -1 when the system does not say.
  using End = std::pair<std::string, int>;
  template <typename Name>
  End Address(Name name) const {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (name(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return {{}, -1};
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host.data(), host.size(),
                    service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      return {{}, -1};
    return {host.data(), std::atoi(service.data())};
  }

  static constexpr std::chrono::microseconds kSpin{50};
  socket_t fd_;
  mutable std::optional<End> remote_, local_;
  milliseconds readWait_;
  milliseconds writeWait_;
  Clock::time_point deadline_ = Clock::now();
  bool timedOut_ = false;
  std::array<char, 16384> buffer_{};
  static constexpr std::size_t kOutLimit = 64 * 1024;
  std::string out_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The time a request's body may take, by the length it declares.
milliseconds BodyTime(const httplib::Request& req) {
  std::size_t length = kMaxPost;
  const std::string declared = req.get_header_value("Content-Length");
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), n);
  if (!declared.empty() && ec == std::errc() && end == declared.data() + declared.size())
    length = std::min(n, kMaxPost);
  return BoundedServer::kBodyTime + milliseconds(length * 1000 / BoundedServer::kBodyRate);
}

}  // namespace

bool BoundedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream strm(sock, milliseconds(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                      milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
  bool ok = false;
  for (std::size_t left = keep_alive_max_count_;
       left > 0 && strm.AwaitRequest(std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_);
       --left) {
    // The request's clock starts with its first byte; once its headers are in, the body
    // gets its own allowance.
    strm.SetDeadline(Clock::now() + kHeaderTime);
    bool closed = false;
    ForgetRequest();
    const Busy busy;
    ok = process_request(strm, left == 1, closed, [&strm](httplib::Request& req) {
      strm.SetDeadline(Clock::now() + BodyTime(req));
    });
    if (!strm.Flush() || !ok || closed || strm.TimedOut()) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace vexlan256::site
