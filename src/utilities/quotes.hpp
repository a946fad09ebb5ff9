// Apostrophes undoubled for display (doubling them is SqlQuote, core/text_helpers.hpp).
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

Text DisplayFriendly(TextView s);  // every '' becomes ', left to right

}  // namespace vexlan256::utilities
