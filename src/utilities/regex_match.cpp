#include "utilities/regex_match.hpp"

#include "platform/regex/regex.hpp"

namespace vexlan256::utilities {

Text TestRegExp(TextView pattern, TextView text) {
  // Global matching changes nothing for a test: one match is enough.
  return platform::RegexTest(pattern, text, {.ignoreCase = true}) ? u"1" : u"0";
}

}  // namespace vexlan256::utilities
