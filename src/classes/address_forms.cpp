// Class `address`: the forms members.
#include "classes/address_parts.hpp"

namespace vexlan256 {

void AddAddressFormMembers(ClassBuilder<address>&) {}

}  // namespace vexlan256
