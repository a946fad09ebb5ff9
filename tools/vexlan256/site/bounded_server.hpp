// The sample site's HTTP server: the HTTP library's server with a deadline for each
// request to arrive whole, so a client that trickles its request a byte at a time holds a
// worker for a bounded time, not for as long as it keeps sending.
#pragma once

#include <httplib.h>

#include <chrono>

namespace vexlan256::site {

class BoundedServer : public httplib::Server {
 public:
  // A request's line and headers must arrive within this time of its first byte.
  static constexpr std::chrono::seconds kHeaderTime{10};
  // Its body then has this long, and a second more for each kBodyRate bytes it declares
  // (up to the forms' limit; a chunked body is allowed the time of the whole limit).
  static constexpr std::chrono::seconds kBodyTime{10};
  static constexpr std::size_t kBodyRate = 32 * 1024;

 private:
  // Answers one connection's requests in turn, each under its deadline; a request that
  // misses it (or a wait beyond the read timeout) gets a 408 and the connection closes.
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace vexlan256::site
