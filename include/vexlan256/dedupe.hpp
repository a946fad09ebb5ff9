// Class `dedupe`: whether a person or organisation about to be entered already exists
// as a member, by one statement built from column and value pairs.
#pragma once

#include <utility>
#include <vector>

#include "vexlan256/object.hpp"

namespace vexlan256 {

class dedupe : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  Text DNSConnectionString;  // connection string of the search

  // Adds a condition on `key` (table.column, compared in lower case) equal to `Item`.
  // Raises 5 unless both parts are plain names (letters, digits, underscores, not
  // starting with a digit), 457 when the key is already there. Tables joined to
  // member: member, individual, organisation, individual_loc, organisation_loc,
  // location (through the person's location link, else the organisation's) and email
  // (the person's, not of a WWW type); other tables are not joined. Item is quoted for
  // text and date columns, written as a number for numeric ones (empty: NULL).
  void addColumns(Text& key, Text& Item);
  // "0" for no matching member, its member number for one, "-1" for several. A value
  // that is not a decimal number for a numeric column raises 13 before the search runs;
  // a column of another type leaves no value and the statement fails.
  Text search();
  // The statement that search would run (read-only property).
  Text SearchSQL();

 private:
  // Column list in insertion order: lower-case table.column -> value.
  std::vector<std::pair<Text, Text>> columns_;
};

}  // namespace vexlan256
