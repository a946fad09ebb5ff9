// Class `Helper`: apostrophes doubled for storage and undoubled for display.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class Helper : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   theString  the text to convert (passed by value).
  Text returnSQLFriendlyString(Text theString);             // ' becomes ''
  Text returnDisplayFriendlyStringFromSQL(Text theString);  // '' becomes '
};

}  // namespace vexlan256
