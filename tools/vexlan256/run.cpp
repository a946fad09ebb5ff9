#include <fstream>
#include <iostream>
#include <string>

#include "commands.hpp"
#include "runner.hpp"

namespace vexlan256::cmd {

int Run(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vexlan256 run FILE|-\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  run::Runner runner(std::cout);
  std::string path = argv[1];
  if (path == "-") return runner.Script(std::cin);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "vexlan256 run: cannot read " << path << "\n";
    return 2;
  }
  return runner.Script(in);
}

}  // namespace vexlan256::cmd
