// Saving a posted address form: validation, then a new address, an update in place
// of the shared address, or its replacement for this owner, by the site's policy.
#pragma once

#include "contacts/records/sql_values.hpp"
#include "vexlan256/address_args.hpp"

namespace vexlan256::records {

// -1 when a mandatory field is missing (messages in trace.lastError), -2 when the link
// to amend is no longer current (kStaleLink in trace.lastError), 0 when only checking,
// when nothing changed or for an unknown entity type, else the owner's link.
inline constexpr std::int32_t kLinkNoLongerCurrent = -2;
inline constexpr const char16_t* kStaleLink =
    u"This address was changed meanwhile: the link is no longer current.";
std::int32_t AmmendLocation(AmmendLocationArgs& a, Trace& trace);

}  // namespace vexlan256::records
