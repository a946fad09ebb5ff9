// Apostrophes doubled for texts stored through the report procedures, and undoubled
// for display.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

Text SqlFriendly(TextView s);      // every ' becomes ''
Text DisplayFriendly(TextView s);  // every '' becomes ', left to right

}  // namespace vexlan256::utilities
