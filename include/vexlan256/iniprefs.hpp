// Class `InIPrefs`: settings in Windows-format initialization files. Writes are atomic
// and concurrent writers lose no update; a file that cannot be written raises 70, 75 or
// 76 naming it.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class InIPrefs : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // Arguments of every member:
  //   lpSectionName  the [section] name, letter case ignored.
  //   lpKeyName      the key within the section, letter case ignored.
  //   lpValue        the value to store (one line).
  //   defaultValue   what ProfileGetItem answers when there is no such value.
  //   inifile        the file's path.
  // Writes the value, creating the file, section and key as needed.
  void ProfileSaveItem(Text& lpSectionName, Text& lpKeyName, Text& lpValue, Text& inifile);
  // The value (at most 2047 characters), or `defaultValue` when the key, section or
  // file is missing.
  Text ProfileGetItem(Text& lpSectionName, Text& lpKeyName, Text& defaultValue, Text& inifile);
  // Removes the key from the section.
  void ProfileDeleteItem(Text& lpSectionName, Text& lpKeyName, Text& inifile);
  // Removes the section and all its keys.
  void ProfileDeleteSection(Text& lpSectionName, Text& inifile);
};

}  // namespace vexlan256
