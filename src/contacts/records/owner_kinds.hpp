// The three kinds of address owner (person, contact, organisation) differ only in
// table and column names and a few rules; every address statement is built from
// this table so that the three share one code path.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::records {

struct OwnerKind {
  const char16_t* linkTable;    // individual_loc
  const char16_t* ownerColumn;  // individual_ref
  const char16_t* linkKey;      // ind_loc_ref
  // Head of the link row insert made with a new address (its spacing differs by kind).
  const char16_t* insertLinkHead;
  // "AS" or "As" before "comments" in the amendment's row statement.
  const char16_t* commentsAs;
  // What an update writes as main_location when the link is not the main one.
  const char16_t* notMain;
  bool hasMember;             // a member account with receipt and invoice addresses
  bool trapsInsert;           // the insert member has the step-form failure trap
  bool updateFindsLocation;   // the update member reads the location from the link (and traps)
  bool updateSqlAfterRun;     // the update member sets LastSql after its batch has run
  bool amendNumbersSteps;     // the amendment counts its steps 4 to 9 for this kind
  bool amendNewBlankDisplay;  // a brand-new address gets its display name from its lines
};

extern const OwnerKind Person;
extern const OwnerKind Contact;
extern const OwnerKind Organisation;

}  // namespace vexlan256::records
