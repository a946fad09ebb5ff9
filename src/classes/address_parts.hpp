// The member groups of class `address`, added to its dispatch table in declaration
// order: common members, contact records, contact forms, name formats.
#pragma once

#include "core/dispatch.hpp"
#include "vexlan256/address.hpp"

namespace vexlan256 {

void AddAddressCommonMembers(ClassBuilder<address>& b);
void AddAddressRecordMembers(ClassBuilder<address>& b);
void AddAddressFormMembers(ClassBuilder<address>& b);
void AddAddressNameMembers(ClassBuilder<address>& b);

}  // namespace vexlan256
