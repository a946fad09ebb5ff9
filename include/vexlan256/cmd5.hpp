// Class `cMD5`: the MD5 digest of a text.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class cMD5 : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // The digest of the low byte of each UTF-16 code unit of `sMessage`, as 32 lowercase
  // hexadecimal digits. `sMessage` is not changed.
  Text md5(Text& sMessage);
};

}  // namespace vexlan256
