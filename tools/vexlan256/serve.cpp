// The sample site: a small web host whose pages use the library as the real site's
// pages do. It listens on 127.0.0.1 unless told otherwise.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "commands.hpp"
#include "core/deployment.hpp"
#include "core/dispatch.hpp"
#include "core/text_helpers.hpp"
#include "platform/ini/profile.hpp"
#include "site/bounded_server.hpp"
#include "site/pages.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::cmd {

namespace {

// A port as typed: a whole number from 1 to 65535, else nothing.
std::optional<int> ParsePort(const std::string& s) {
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::stoi(s);
  if (n < 1 || n > 65535) return std::nullopt;
  return n;
}

// Why a port cannot be listened on, as the system says it ("Address already in use").
std::string WhyNotListening(const std::string& host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::strerror(errno);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string why = "not an IPv4 address";
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1)
    why = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? "refused"
                                                                           : std::strerror(errno);
  ::close(fd);
  return why;
}

// The settings file of this deployment, as the library reads it.
std::string SettingsPath() {
  const char* file = std::getenv("VEXLAN256_SETTINGS");
  return file && *file ? file : "/etc/vexlan256/settings.ini";
}

// Report links are signed with report_hash_key. A deployment without one gets one, made
// once from the system's random source and written to the settings file, which is then
// readable by its owner only; links made before a restart stay valid. Empty when the key
// is there; else why the site runs without one.
std::string EnsureReportHashKey() {
  try {
    if (deployment::Find("report_hash_key")) return {};
  } catch (const Error& e) {
    return ToUtf8(e.description);
  }
  const std::string path = SettingsPath();
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[24];
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes))
    return "no random source to make report_hash_key";
  std::string key;
  static const char* const kHex = "0123456789abcdef";
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  try {
    const mode_t old = ::umask(077);
    platform::ini::WriteString(u"deployment", u"report_hash_key", FromUtf8(key), path);
    ::umask(old);
    if (::chmod(path.c_str(), 0600) != 0)
      return "cannot restrict " + path + " to its owner: " + std::strerror(errno);
  } catch (const Error& e) {
    return "cannot keep report_hash_key in " + path + ": " + ToUtf8(e.description);
  }
  deployment::Reload();
  std::cout << "vexlan256 serve: made report_hash_key in " << path << " (owner only)" << std::endl;
  return {};
}

// Listening sockets may reuse an address in TIME_WAIT, but never share a port with
// another server (no SO_REUSEPORT): a second server on a port in use fails to start.
void ExclusiveSocket(socket_t sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

int Serve(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string dbPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "vexlan256 serve: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--host")
      host = next();
    else if (a == "--port") {
      const std::string value = next();
      const auto n = ParsePort(value);
      if (!n) {
        std::cerr << "vexlan256 serve: --port " << value
                  << " is not a port; give a number from 1 to 65535\n";
        return 1;
      }
      port = *n;
    } else if (a == "--db")
      dbPath = next();
    else {
      std::cerr << "usage: vexlan256 serve --db PATH [--host H] [--port N]\n";
      return 2;
    }
  }
  if (dbPath.empty() || access(dbPath.c_str(), R_OK | W_OK) != 0) {
    std::cerr << "vexlan256 serve: "
              << (dbPath.empty() ? "--db PATH is needed" : "cannot use " + dbPath)
              << "; make a database with: vexlan256 init-db PATH --sample\n";
    return 2;
  }
  if (std::string why = EnsureReportHashKey(); !why.empty())
    std::cerr << "vexlan256 serve: report links are refused: " << why << "\n";
  // Each request must arrive whole within its deadline (site/bounded_server.hpp).
  site::BoundedServer server;
  server.set_socket_options(ExclusiveSocket);
  // Each answer leaves at once: with Nagle's algorithm on, a body sent after its headers
  // waits for the client's delayed acknowledgement (some 40 ms a request).
  server.set_tcp_nodelay(true);
  // Workers, timeouts and keep-alive limits are the request layer's (site/guard.cpp).
  site::Mount(server, dbPath);
  if (!server.bind_to_port(host, port)) {
    std::cerr << "vexlan256 serve: cannot listen on " << host << ":" << port << ": "
              << WhyNotListening(host, port) << "\n";
    return 1;
  }
  server.WidenBacklog();
  std::cout << "vexlan256 sample site on http://" << host << ":" << port << "/" << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace vexlan256::cmd
