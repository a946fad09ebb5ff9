// Order numbers: five random uppercase hexadecimal digits, then the digits of the
// current date and time in the regional formats.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

// Five uppercase hexadecimal digits from the system's random source.
Text RandomHexDigits();

// `random` followed by `dateTime` with every "RAD", ".TMP", " ", "/" and ":" removed,
// as the order number is built from a temporary file name and the date text.
Text OrderIdFrom(TextView random, TextView dateTime);

// A new order number for now.
Text NewOrderId();

}  // namespace vexlan256::utilities
