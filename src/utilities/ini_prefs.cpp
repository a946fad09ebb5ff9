#include "utilities/ini_prefs.hpp"

#include "platform/ini/profile.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::utilities {

namespace ini = platform::ini;

namespace {

// The file's name for the file system, which would read it only up to a NUL: a name
// holding one is refused rather than taken for a shorter one.
std::string FileName(TextView file) {
  if (file.find(u'\0') != TextView::npos) Raise(52);
  return ToUtf8(file);
}

}  // namespace

void ProfileSave(TextView section, TextView key, TextView value, TextView file) {
  ini::WriteString(section, key, value, FileName(file));
}

Text ProfileGet(TextView section, TextView key, TextView defaultValue, TextView file) {
  return ini::GetString(section, key, defaultValue, FileName(file), 2048);
}

void ProfileDeleteKey(TextView section, TextView key, TextView file) {
  ini::DeleteKey(section, key, FileName(file));
}

void ProfileDeleteSection(TextView section, TextView file) {
  ini::DeleteSection(section, FileName(file));
}

}  // namespace vexlan256::utilities
