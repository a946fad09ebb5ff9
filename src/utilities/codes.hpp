// The weekly code: four printable characters that stay the same for a calendar week
// (weeks start on Sunday; week 1 holds 1 January). The generator's multiplier, the four
// character positions, the offset and the wrap amount are deployment settings:
//   weekly_code_multiplier  whole number
//   weekly_code_positions   four whole numbers from 1, separated by commas
//   weekly_code_offset      whole number
//   weekly_code_wrap        whole number
// The host and whoever checks the code must use the same values.
#pragma once

#include "vexlan256/variant.hpp"

namespace vexlan256::utilities {

// Week of the year of a date: Sunday starts a week, week 1 holds 1 January.
int WeekOfYear(int year, int month, int day);

// The code for a date, and for today.
Text WeeklyCode(int year, int month, int day);
Text WeeklyCode();

// Adds the offset to `code` (the variable receives the sum); above 126 the wrap amount
// is subtracted (the variable receives that too). The result is the character with the
// final code. A code that is not a number raises 13; a final code outside 0..255, 5.
Variant ModCode(Variant& code);

}  // namespace vexlan256::utilities
