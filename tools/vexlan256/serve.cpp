// The sample site: a small web host whose pages use the library as the real site's
// pages do. It listens on 127.0.0.1 unless told otherwise.
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "commands.hpp"
#include "core/dispatch.hpp"
#include "core/text_helpers.hpp"
#include "site/bounded_server.hpp"
#include "site/pages.hpp"

namespace vexlan256::cmd {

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
    else if (a == "--port")
      port = std::atoi(next().c_str());
    else if (a == "--db")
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
  // Each request must arrive whole within its deadline (site/bounded_server.hpp).
  site::BoundedServer server;
  // Each answer leaves at once: with Nagle's algorithm on, a body sent after its headers
  // waits for the client's delayed acknowledgement (some 40 ms a request).
  server.set_tcp_nodelay(true);
  // A keep-alive client holds one worker while it stays connected, and the library's
  // default closes a connection after five requests: enough workers for 64 such clients,
  // and connections that stay open as long as their clients keep them.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_keep_alive_max_count(100000);
  site::Mount(server, dbPath);
  if (!server.bind_to_port(host, port)) {
    std::cerr << "vexlan256 serve: cannot listen on " << host << ":" << port << "\n";
    return 1;
  }
  std::cout << "vexlan256 sample site on http://" << host << ":" << port << "/" << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace vexlan256::cmd
