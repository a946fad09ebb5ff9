// Regular expressions on PCRE2 (16-bit code units), with the options that make it
// read patterns as JavaScript and VBScript do.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::platform {

struct RegexOptions {
  bool ignoreCase = false;
};

// True when `pattern` matches somewhere in `subject`. An invalid pattern raises 5017
// (syntax error in regular expression); a match that exceeds the engine's limits
// raises a library error saying so, instead of running on.
bool RegexTest(TextView pattern, TextView subject, RegexOptions options = {});

}  // namespace vexlan256::platform
