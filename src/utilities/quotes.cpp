#include "utilities/quotes.hpp"

namespace vexlan256::utilities {

Text DisplayFriendly(TextView s) { return ReplaceAll(s, u"''", u"'"); }

}  // namespace vexlan256::utilities
