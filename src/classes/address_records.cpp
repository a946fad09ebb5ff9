// Class `address`: the records members.
#include "classes/address_parts.hpp"

namespace vexlan256 {

void AddAddressRecordMembers(ClassBuilder<address>&) {}

}  // namespace vexlan256
