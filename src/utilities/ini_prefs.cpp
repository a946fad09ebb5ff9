#include "utilities/ini_prefs.hpp"

#include "platform/ini/profile.hpp"

namespace vexlan256::utilities {

namespace ini = platform::ini;

void ProfileSave(TextView section, TextView key, TextView value, TextView file) {
  ini::WriteString(section, key, value, ToUtf8(file));
}

Text ProfileGet(TextView section, TextView key, TextView defaultValue, TextView file) {
  return ini::GetString(section, key, defaultValue, ToUtf8(file), 2048);
}

void ProfileDeleteKey(TextView section, TextView key, TextView file) {
  ini::DeleteKey(section, key, ToUtf8(file));
}

void ProfileDeleteSection(TextView section, TextView file) {
  ini::DeleteSection(section, ToUtf8(file));
}

}  // namespace vexlan256::utilities
