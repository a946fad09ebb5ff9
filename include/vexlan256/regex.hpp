// Class `RegEx`: a regular-expression test (JavaScript syntax, case-insensitive).
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class RegEx : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   sPattern  the pattern, JavaScript syntax, matched without regard to letter case
  //             (a hyphen next to \d, \w or \s in a class is a literal, [] matches
  //             nothing, [^] anything, \v is the vertical tab, \s takes the Unicode
  //             spaces, a letter escaped without a meaning stands for itself).
  //   sCheckMe  the text searched (not changed).
  // "1" when `sPattern` occurs in `sCheckMe`, "0" otherwise. An invalid pattern raises
  // 5017; a pattern that exceeds the engine's match limits raises a library error.
  Variant TestRegExp(Text& sPattern, Text& sCheckMe);
};

}  // namespace vexlan256
