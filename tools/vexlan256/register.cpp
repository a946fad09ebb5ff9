// register / unregister: the public classes' entries in the registry store.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <string>

#include "commands.hpp"
#include "core/dispatch.hpp"
#include "platform/registry/registry.hpp"
#include "utilities/registration.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::cmd {

namespace {

// Exit status 2 marks a malformed command line; Report's 1 marks a command that was well formed
// but failed.
int Usage(const char* what) {
  std::cerr << "usage: vexlan256 " << what << "\n";
  return 2;
}

int Report(const Error& e) {
  std::cerr << "vexlan256: " << ToUtf8(e.description) << "\n";
  return 1;
}

}  // namespace

int Register(int argc, char** argv) {
  std::string library;
  for (int i = 1; i < argc; ++i) {
    // A trailing --library without a value fails the bound check and ends in the usage text; given
    // twice, the last path wins.
    if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      library = argv[++i];
    } else {
      return Usage("register [--library PATH]");
    }
  }
  try {
    if (library.empty()) {
      library = utilities::LoadedLibraryPath();
    } else {
      // realpath makes the path absolute and resolves links, so the recorded entry does not depend
      // on the current folder. The || order matters: buf is read only once realpath has filled it.
      char buf[PATH_MAX];
      struct stat st {};
      if (!realpath(library.c_str(), buf) || stat(buf, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::cerr << "vexlan256: the library file " << library << " does not exist\n";
        return 1;
      }
      library = buf;
    }
    std::size_t n = utilities::RegisterClasses(AllClasses(), library);
    std::cout << "registered " << n << " classes of " << library << " in "
              << platform::registry::StorePath() << "\n";
    return 0;
  } catch (const Error& e) {
    return Report(e);
  }
}

int Unregister(int argc, char** /*argv*/) {
  // argc counts the command name itself, so anything above 1 is an extra argument.
  if (argc > 1) return Usage("unregister");
  try {
    std::size_t n = utilities::UnregisterClasses(AllClasses());
    std::cout << "unregistered " << n << " classes from " << platform::registry::StorePath()
              << "\n";
    return 0;
  } catch (const Error& e) {
    return Report(e);
  }
}

}  // namespace vexlan256::cmd
