// Saving a posted address form: validation, then a new address, an update in place
// of the shared address, or its replacement for this owner, by the site's policy.
#pragma once

#include "contacts/records/sql_values.hpp"
#include "vexlan256/address_args.hpp"

namespace vexlan256::records {

// -1 when a mandatory field is missing (messages in trace.lastError), 0 when only
// checking, when nothing changed or for an unknown entity type, else the owner's link.
std::int32_t AmmendLocation(AmmendLocationArgs& a, Trace& trace);

}  // namespace vexlan256::records
