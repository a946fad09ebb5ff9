// Class `Codes`: the weekly code. Its generator constants are deployment settings
// (weekly_code_multiplier, weekly_code_positions, weekly_code_offset, weekly_code_wrap).
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class Codes : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // The four-character code of the current week (Sunday to Saturday; week 1 holds
  // 1 January).
  Variant GetCodes();
  // Adds the offset to `code`, subtracting the wrap amount above 126 (both written back
  // into `code`); the result is the character of the final code.
  Variant modCode(Variant& code);
};

}  // namespace vexlan256
