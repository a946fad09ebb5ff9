// vexlan256: serve the sample site, run automation scripts, create a database,
// register the classes.
#include <cstring>
#include <iostream>
#include <string>

#include "commands.hpp"

namespace {

const char* kUsage =
    "usage: vexlan256 <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  run FILE|-                   run an automation script (JSON Lines) and print one\n"
    "                               JSON line per operation\n"
    "  serve [--host H] [--port N] [--db PATH]\n"
    "                               start the sample site (default 127.0.0.1:8080)\n"
    "  init-db PATH [--sample]      create an embedded database from db/\n"
    "  register [--library PATH]    record the classes in the registry store\n"
    "  unregister                   remove them again\n"
    "  --help, --version\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlan256;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  std::string command = argv[1];
  if (command == "--version") {
    std::cout << "vexlan256 " << VEXLAN256_VERSION << "\n";
    return 0;
  }
  int (*fn)(int, char**) = nullptr;
  if (command == "run")
    fn = cmd::Run;
  else if (command == "serve")
    fn = cmd::Serve;
  else if (command == "init-db")
    fn = cmd::InitDb;
  else if (command == "register")
    fn = cmd::Register;
  else if (command == "unregister")
    fn = cmd::Unregister;
  else {
    std::cerr << "vexlan256: unknown command " << command << "\n" << kUsage;
    return 2;
  }
  return fn(argc - 1, argv + 1);
}
