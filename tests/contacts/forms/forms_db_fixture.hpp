// The forms tests run on the one database fixture's sample database (FormsDb); their
// expected fragments are written with Fragment.
#pragma once

#include <string>

#include "support/db_fixture.hpp"

namespace forms_test {

using namespace vexlan256;

using vexlan256::testing::FormsDb;

// A fragment written with line feeds, with CRLF line ends as the forms emit them, and
// {NAME} replaced by `vars`.
inline Text Fragment(std::string s,
                     std::initializer_list<std::pair<const char*, std::string>> vars) {
  for (const auto& [name, value] : vars) {
    std::string key = std::string("{") + name + "}";
    for (std::size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), value);
  }
  return ReplaceAll(FromUtf8(s), u"\n", u"\r\n");
}

}  // namespace forms_test
