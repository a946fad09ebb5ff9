// Class `cccheck`: payment card number and expiry check.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class cccheck : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // "True", or the failed checks ("Wrong card type;Wrong length;Wrong checksum;Unknown
  // cardtype;Invalid expiry date", those that apply, in that order). Type "O" is always
  // accepted. A month or year that is not a 16-bit whole number raises 13 or 6.
  Text fCheckCC(Text ccnumber, Text cctype, Text& Exp_Month, Text& Exp_Year);
};

}  // namespace vexlan256
