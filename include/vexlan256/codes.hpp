// Class `Codes`: the weekly code. Its generator constants are deployment settings
// (weekly_code_multiplier, weekly_code_positions, weekly_code_offset, weekly_code_wrap).
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class Codes : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // Takes no arguments. Returns the four-character code of the current week (Sunday to
  // Saturday; week 1 holds 1 January) as text.
  Variant GetCodes();
  //   code  a character code (a number); the offset is added and, above 126, the wrap
  //         amount subtracted; the final code is written back into `code`.
  // Returns the character of the final code.
  Variant modCode(Variant& code);
};

}  // namespace vexlan256
