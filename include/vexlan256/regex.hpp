// Class `RegEx`: a regular-expression test (JavaScript syntax, case-insensitive).
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class RegEx : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   sPattern  the pattern, JavaScript syntax, matched without regard to letter case.
  //   sCheckMe  the text searched (not changed).
  // "1" when `sPattern` occurs in `sCheckMe`, "0" otherwise. An invalid pattern raises
  // 5017; a pattern that exceeds the engine's match limits raises a library error.
  Variant TestRegExp(Text& sPattern, Text& sCheckMe);
};

}  // namespace vexlan256
