// vexlan256-pages: the sample site's pages answered in THREADS threads for SECONDS
// seconds without the network, the reference the load test holds the served site to.
// Each request is the one a load client sends (a GET with only its Host header); it
// goes through the site's own request processing, routing and request layer, read from
// and answered into memory, so no socket, connection or client is involved.
//   vexlan256-pages --db PATH --seconds S --threads N[,N...] TARGET...
// prints one line per target and thread count: "TARGET N requests/s".
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "site/guard.hpp"
#include "site/pages.hpp"

namespace {

// A request read from a text and its answer written to a string.
class MemoryStream : public httplib::Stream {
 public:
  MemoryStream(const std::string& request, std::string& answer)
      : request_(request), answer_(answer) {}
  bool is_readable() const override { return at_ < request_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, request_.size() - at_);
    std::memcpy(ptr, request_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 1;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 2;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& request_;
  std::size_t at_ = 0;
  std::string& answer_;
};

// The site as `vexlan256 serve` mounts it, asked one request at a time.
class Pages : public httplib::Server {
 public:
  explicit Pages(const std::string& db) { vexlan256::site::Mount(*this, db); }
  // The answer's status line, e.g. "HTTP/1.1 200 OK".
  std::string Answer(const std::string& request, std::string& answer) {
    answer.clear();
    vexlan256::site::ForgetRequest();
    MemoryStream stream(request, answer);
    bool closed = false;
    process_request(stream, false, closed, nullptr);
    return answer.substr(0, answer.find("\r\n"));
  }
};

int Usage() {
  std::cerr << "usage: vexlan256-pages --db PATH --seconds S --threads N[,N...] TARGET...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db;
  double seconds = 1;
  std::vector<int> threadCounts;
  std::vector<std::string> targets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--db" || a == "--seconds" || a == "--threads") && i + 1 >= argc) return Usage();
    if (a == "--db") {
      db = argv[++i];
    } else if (a == "--seconds") {
      seconds = std::atof(argv[++i]);
    } else if (a == "--threads") {
      std::stringstream list(argv[++i]);
      for (std::string n; std::getline(list, n, ',');) threadCounts.push_back(std::atoi(n.c_str()));
    } else if (!a.empty() && a[0] == '/') {
      targets.push_back(a);
    } else {
      return Usage();
    }
  }
  if (db.empty() || targets.empty() || threadCounts.empty() || seconds <= 0) return Usage();
  for (int n : threadCounts)
    if (n < 1 || n > 256) return Usage();

  Pages pages(db);
  for (const std::string& target : targets) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Each page once first: a page that fails is no reference.
    std::string answer;
    if (const std::string status = pages.Answer(request, answer); status != "HTTP/1.1 200 OK") {
      std::cerr << "vexlan256-pages: " << target << " answered " << status << "\n";
      return 1;
    }
    for (int n : threadCounts) {
      std::atomic<bool> go{false}, failed{false};
      std::atomic<long> answered{0};
      const auto until = std::chrono::duration<double>(seconds);
      std::vector<std::thread> workers;
      for (int t = 0; t < n; ++t)
        workers.emplace_back([&] {
          std::string out;
          while (!go) std::this_thread::yield();
          const auto start = std::chrono::steady_clock::now();
          long mine = 0;
          while (std::chrono::steady_clock::now() - start < until) {
            if (pages.Answer(request, out) != "HTTP/1.1 200 OK") failed = true;
            ++mine;
          }
          answered += mine;
        });
      const auto start = std::chrono::steady_clock::now();
      go = true;
      for (auto& w : workers) w.join();
      const double took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (failed) {
        std::cerr << "vexlan256-pages: " << target << " failed under " << n << " threads\n";
        return 1;
      }
      std::printf("%s %d %.0f\n", target.c_str(), n, static_cast<double>(answered) / took);
      std::fflush(stdout);
    }
  }
  return 0;
}
