// Payment card check: issuer prefix, length and Luhn digit for the chosen card type,
// and the expiry month and year against today.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

// "True", or the texts of the failed checks in bit order joined by ";". A month or
// year that is not a 16-bit whole number raises the conversion error (13 or 6).
// `year` and `month` of today are passed in so that tests can fix the date.
Text CheckCard(TextView number, TextView type, TextView expMonth, TextView expYear, int currentYear,
               int currentMonth);

// The same, against today's local date.
Text CheckCard(TextView number, TextView type, TextView expMonth, TextView expYear);

}  // namespace vexlan256::utilities
