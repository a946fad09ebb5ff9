// Class `cMD5`: the MD5 digest of a text.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class cMD5 : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   sMessage  the text to digest (not changed); only the low byte of each UTF-16 code
  //             unit counts.
  // Returns the MD5 digest as 32 lowercase hexadecimal digits.
  Text md5(Text& sMessage);
};

}  // namespace vexlan256
