// Class `dllInfo`: the file and version of a registered component, from the registry
// store (deployment setting registry_path).
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class dllInfo : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   sObject  a programmatic name such as "vexlan256.address".
  // The file registered for the class `sObject` (its out-of-process server when one is
  // registered, else its in-process server), or the empty text.
  Text DllPath(Text& sObject);
  // That file's FileVersion, or the empty text when it carries no version resource.
  Text VersionInfo(Text& sObject);
};

}  // namespace vexlan256
