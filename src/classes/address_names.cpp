// Class `address`: the names members.
#include "classes/address_parts.hpp"

namespace vexlan256 {

void AddAddressNameMembers(ClassBuilder<address>&) {}

}  // namespace vexlan256
