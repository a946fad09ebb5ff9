// The regular-expression test of host pages: case-insensitive, anywhere in the text.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

// "1" when `pattern` occurs in `text`, "0" otherwise; an invalid pattern raises.
Text TestRegExp(TextView pattern, TextView text);

}  // namespace vexlan256::utilities
