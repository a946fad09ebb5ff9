// People, organisations and contacts: the central records and their member accounts.
#pragma once

#include "contacts/records/sql_values.hpp"
#include "vexlan256/address_args.hpp"

namespace vexlan256::records {

// Each returns the new row's identity, or 0 when the insert failed (then nothing
// else is written), and writes back into `a` what its documentation names.
std::int32_t AddIndividual(AddIndividualArgs& a, Trace& trace);
std::int32_t AddOrganisation(AddOrganisationArgs& a, Trace& trace);
std::int32_t AddContact(AddContactArgs& a, Trace& trace);

}  // namespace vexlan256::records
