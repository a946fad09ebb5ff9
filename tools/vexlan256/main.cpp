// vexlan256: serve the sample site, run automation scripts, create a database,
// register the classes.
#include <cstring>
#include <iostream>
#include <string>

#include "commands.hpp"

namespace {

// Goes to standard output for --help and for a bare call, and to standard error after an unknown
// command.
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

// What `vexlan256 COMMAND --help` prints.
struct CommandHelp {
  const char* name;
  const char* text;
};
// Searched by exact command name in main. A command added to the dispatch there needs an entry
// here too, or its --help is passed to the handler as an ordinary argument.
const CommandHelp kCommandHelp[] = {
    {"run",
     "usage: vexlan256 run FILE|-\n"
     "\n"
     "Runs an automation script: JSON Lines read from FILE (or standard input for -),\n"
     "one operation a line (new, call, get, let, set, each, release), and prints one\n"
     "JSON line per operation. Exit status 0 when every line was understood, 2\n"
     "otherwise. The operations are described in docs/automation.md.\n"},
    {"serve",
     "usage: vexlan256 serve [--host H] [--port N] [--db PATH]\n"
     "\n"
     "Starts the sample site (default http://127.0.0.1:8080/) on the embedded database\n"
     "PATH (make one with `vexlan256 init-db PATH --sample`).\n"},
    {"init-db",
     "usage: vexlan256 init-db PATH [--sample]\n"
     "\n"
     "Creates an embedded database at PATH from db/ (schema and procedures; with\n"
     "--sample also the sample data).\n"},
    {"register",
     "usage: vexlan256 register [--library PATH]\n"
     "\n"
     "Records every public class (programmatic name, class identifier, library path,\n"
     "threading model) in the registry store named by the registry_path setting.\n"},
    {"unregister",
     "usage: vexlan256 unregister\n"
     "\n"
     "Removes the entries that register wrote.\n"},
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlan256;
  // strcmp gives 0 on a match, hence the negations. A call with no command prints the same text as
  // --help but exits with 2, so a caller can tell it from a request for help.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  std::string command = argv[1];
  if (command == "--version") {
    std::cout << "vexlan256 " << VEXLAN256_VERSION << "\n";
    return 0;
  }
  // Help wins wherever it stands after the command: register --library --help prints the help
  // instead of taking --help as a path. An unknown command matches no entry and goes on to the
  // error below.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") && std::strcmp(argv[i], "-h")) continue;
    for (const auto& h : kCommandHelp)
      if (command == h.name) {
        std::cout << h.text;
        return 0;
      }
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
  // Dropping the program name leaves the command at argv[0] and its first argument at argv[1]:
  // vexlan256 run a.jsonl has argc 3 here and reaches cmd::Run with argc 2.
  return fn(argc - 1, argv + 1);
}
