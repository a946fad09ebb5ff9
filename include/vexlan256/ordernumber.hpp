// Class `orderNumber`: new order numbers.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class orderNumber : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // Takes no arguments. Returns five random uppercase hexadecimal digits followed by the
  // digits of the current date and time (regional formats, separators "/", ":" and
  // spaces removed).
  Text GetOrderId();
};

}  // namespace vexlan256
