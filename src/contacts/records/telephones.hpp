// Telephone numbers, keeping one main number per owner for each kind (fax or voice).
#pragma once

#include "contacts/records/sql_values.hpp"
#include "vexlan256/address_args.hpp"

namespace vexlan256::records {

// The new telephone_ref as text, "False" when the insert failed, "-1" without a number.
Text InsertTelephoneNumber(InsertTelephoneNumberArgs& a, Trace& trace);
void UpdateTelephoneNumber(UpdateTelephoneNumberArgs& a, Trace& trace);

}  // namespace vexlan256::records
