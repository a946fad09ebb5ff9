#include <cstring>
#include <iostream>

#include "commands.hpp"
#include "platform/db/database.hpp"

namespace vexlan256::cmd {

int InitDb(int argc, char** argv) {
  std::string path;
  bool sample = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sample") == 0)
      sample = true;
    else if (argv[i][0] == '-') {
      std::cerr << "init-db: unknown option " << argv[i] << "\n";
      return 2;
    } else if (path.empty())
      path = argv[i];
    else {
      std::cerr << "init-db: one database path only\n";
      return 2;
    }
  }
  if (path.empty()) {
    std::cerr << "usage: vexlan256 init-db PATH [--sample]\n";
    return 2;
  }
  try {
    db::CreateDatabase(path, sample);
  } catch (const Error& e) {
    std::cerr << "init-db: " << ToUtf8(e.description) << "\n";
    return 1;
  }
  std::cout << "created " << path << (sample ? " with the sample site" : "") << "\n";
  return 0;
}

}  // namespace vexlan256::cmd
