/*
 * Feeds a script from standard input or a file to a Runner that prints on standard output, and
 * returns the Runner's exit status. A script that cannot be opened gives 2, the status also used
 * for lines not understood.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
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
  // A folder opens as a stream that reads nothing; it is no script.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::cerr << "vexlan256 run: cannot read " << path << ": it is a folder, not a script\n";
    return 2;
  }
  // Cleared so that an earlier failure is not reported as this one's cause.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int why = errno;
    std::cerr << "vexlan256 run: cannot read " << path << ": "
              << (why ? std::strerror(why) : "the file could not be opened") << "\n";
    return 2;
  }
  return runner.Script(in);
}

}  // namespace vexlan256::cmd
