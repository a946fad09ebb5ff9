// The site's server between requests: a kept-alive connection holds no thread, requests
// sent together are all answered, the keep-alive limit closes a connection, threads are
// added when every running one is held, and a stop closes the waiting connections.
#include "site/bounded_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vexlan256::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A client connection on 127.0.0.1, closed with the object.
class Client {
 public:
  explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Send(const std::string& text) {
    return connected_ &&
           ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  static std::string Get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }

  // The next whole answer (headers and a Content-Length body), or empty when the server
  // closes or nothing comes within `wait`.
  std::string Answer(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    const Clock::time_point until = Clock::now() + wait;
    for (;;) {
      if (const std::size_t head = in_.find("\r\n\r\n"); head != std::string::npos) {
        const std::size_t at = in_.find("Content-Length: ");
        const std::size_t length =
            at < head ? std::stoul(in_.substr(at + 16, in_.find("\r\n", at) - at - 16)) : 0;
        if (in_.size() >= head + 4 + length) {
          std::string answer = in_.substr(0, head + 4 + length);
          in_.erase(0, answer.size());
          return answer;
        }
      }
      if (!Read(until)) return {};
    }
  }

  // True when the server closed the connection within `wait` (with nothing more sent).
  bool Closed(std::chrono::milliseconds wait) {
    const Clock::time_point until = Clock::now() + wait;
    while (Read(until)) {
    }
    return eof_ && in_.empty();
  }

 private:
  bool Read(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (eof_ || left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    in_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  bool eof_ = false;
  std::string in_;
};

// A BoundedServer on a free port of 127.0.0.1 with two pages: /n answers its count of
// requests so far, /hold waits until released.
class BoundedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.set_keep_alive_max_count(5);
    server_.set_keep_alive_timeout(30);
    server_.Get("/n", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::to_string(++served_), "text/plain");
    });
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      ++holding_;
      held_.wait();
      res.set_content("held", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    server_.WidenBacklog();
    listening_ = std::thread([this] {
      server_.listen_after_bind();
      listened_ = true;
    });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    Release();
    server_.stop();
    if (listening_.joinable()) listening_.join();
  }
  void Release() {
    if (!released_) release_.set_value();
    released_ = true;
  }
  // The answer's body; empty when there was no answer.
  static std::string Body(const std::string& answer) {
    const std::size_t head = answer.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : answer.substr(head + 4);
  }

  site::BoundedServer server_;
  int port_ = 0;
  std::atomic<int> served_{0};
  std::atomic<unsigned> holding_{0};
  std::promise<void> release_;
  std::shared_future<void> held_ = release_.get_future().share();
  bool released_ = false;
  std::atomic<bool> listened_{false};
  std::thread listening_;
};

TEST_F(BoundedServerTest, IdleKeptAliveConnectionsHoldNoThread) {
  // More idle connections than the server ever runs threads: each answered once, then
  // left open.
  std::vector<std::unique_ptr<Client>> idle;
  for (std::size_t i = 0; i < site::BoundedServer::kMostThreads + 20; ++i) {
    idle.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(idle.back()->Send(Client::Get("/n")));
    ASSERT_FALSE(idle.back()->Answer().empty()) << "connection " << i;
  }
  EXPECT_LE(server_.Threads(), std::max(2u, std::thread::hardware_concurrency()));
  // A new client and an old one are both answered at once.
  Client fresh(port_);
  ASSERT_TRUE(fresh.Send(Client::Get("/n")));
  EXPECT_FALSE(fresh.Answer(std::chrono::seconds(1)).empty());
  ASSERT_TRUE(idle.front()->Send(Client::Get("/n")));
  EXPECT_FALSE(idle.front()->Answer(std::chrono::seconds(1)).empty());
}

TEST_F(BoundedServerTest, RequestsSentTogetherAreAnsweredInTurnUpToTheKeepAliveLimit) {
  Client c(port_);
  // Three requests in one send, then two more one at a time: the limit is five.
  ASSERT_TRUE(c.Send(Client::Get("/n") + Client::Get("/n") + Client::Get("/n")));
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(c.Answer());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(c.Send(Client::Get("/n")));
    answers.push_back(c.Answer());
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Body(answers[i]), std::to_string(i + 1)) << answers[i];
  EXPECT_EQ(answers[3].find("Connection: close"), std::string::npos);
  EXPECT_NE(answers[4].find("Connection: close"), std::string::npos) << answers[4];
  EXPECT_TRUE(c.Closed(std::chrono::seconds(2)));
}

TEST_F(BoundedServerTest, AThreadIsAddedWhenEveryRunningOneIsHeld) {
  // Every thread the server starts by itself held by a page that does not finish.
  const unsigned held = std::max(2u, std::thread::hardware_concurrency()) + 2;
  std::vector<std::unique_ptr<Client>> holders;
  for (unsigned i = 0; i < held; ++i) {
    holders.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(holders.back()->Send(Client::Get("/hold")));
  }
  const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
  while (holding_ < held && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(holding_.load(), held);
  Client quick(port_);
  ASSERT_TRUE(quick.Send(Client::Get("/n")));
  EXPECT_EQ(Body(quick.Answer(std::chrono::seconds(2))), "1");
  Release();
  for (auto& h : holders) EXPECT_EQ(Body(h->Answer()), "held");
  EXPECT_GT(server_.Threads(), held);
}

TEST_F(BoundedServerTest, StopClosesTheWaitingConnections) {
  Client c(port_);
  ASSERT_TRUE(c.Send(Client::Get("/n")));
  ASSERT_FALSE(c.Answer().empty());
  server_.stop();
  EXPECT_TRUE(c.Closed(std::chrono::seconds(2)));
}

TEST_F(BoundedServerTest, ListeningEndsOnlyAfterTheRequestsBeingAnswered) {
  Client c(port_);
  ASSERT_TRUE(c.Send(Client::Get("/hold")));
  const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
  while (holding_ < 1 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(holding_.load(), 1u);
  server_.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(listened_.load()) << "listening ended while a page was still being answered";
  Release();
  EXPECT_EQ(Body(c.Answer()), "held");
  listening_.join();
  EXPECT_TRUE(listened_.load());
  EXPECT_EQ(server_.Threads(), 0u);
}

}  // namespace
}  // namespace vexlan256::testing
