// Settings in initialization files, read and written as the Windows profile functions
// do with a read buffer of 2048 characters.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

void ProfileSave(TextView section, TextView key, TextView value, TextView file);
Text ProfileGet(TextView section, TextView key, TextView defaultValue, TextView file);
void ProfileDeleteKey(TextView section, TextView key, TextView file);
void ProfileDeleteSection(TextView section, TextView file);

}  // namespace vexlan256::utilities
