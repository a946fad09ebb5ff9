// Addresses: the shared `location` row and the owners' link rows. Every function
// works for any owner kind (person, contact, organisation) through its OwnerKind.
#pragma once

#include <cstdint>

#include "contacts/records/owner_kinds.hpp"
#include "contacts/records/sql_values.hpp"

namespace vexlan256::records {

// The values of an address and its link that the insert and update members read.
// Display, Country, Main, EditLink and IsInvoiceAddress are written back.
struct AddressFields {
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  std::uint8_t EditLink = 0;      // inserts only
  bool IsInvoiceAddress = false;  // owners with a member account only
  Text ValidFrom{};               // updates only
  Text ValidTo{};                 // updates only
  Text Comments{};
};

// A new location linked to `owner`; returns its location_ref (0 when the location
// could not be inserted, and then nothing else is written).
std::int32_t InsertAddress(const OwnerKind& kind, std::int32_t owner, AddressFields& f,
                           const Text& connectionString, Trace& trace);

struct LinkFields {
  std::int32_t LocationRef = 0;
  std::int32_t AddressType = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  bool IsInvoiceAddress = false;
  Text Differentiator{};
};

// A link from `owner` to an existing location; returns the new link reference.
std::int32_t LinkAddress(const OwnerKind& kind, std::int32_t owner, LinkFields& f,
                         const Text& connectionString, Trace& trace);

// Rewrites the location and (when `linkRef` > 0) its link in one batch; returns the
// location. A contact's location is read from its link (`locationRef` is unused).
std::int32_t UpdateAddress(const OwnerKind& kind, std::int32_t locationRef, std::int32_t linkRef,
                           AddressFields& f, const Text& connectionString, Trace& trace);

// Moves the edit right of a shared location to the link `newOwnerLinkRef` of the
// kind named by the first letter of `entityType`; false when that link does not exist.
bool ChangeLocationOwner(std::int32_t locationRef, std::int32_t newOwnerLinkRef,
                         TextView entityType, Trace& trace);

// Ends the given links (each one only when greater than 0) as of now.
void InvalidateLocation(std::int32_t indLocRef, std::int32_t orgLocRef, std::int32_t contLocRef);

}  // namespace vexlan256::records
