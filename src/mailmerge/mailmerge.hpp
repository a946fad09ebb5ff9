// Mail merge: the merge field catalogue of a user group, e-mail bodies with their
// markers filled in for one recipient, and the e-mail lookups of the merge pages.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vexlan256/variant.hpp"

namespace vexlan256::mailmerge {

// An insertion-ordered list of marker -> text; markers compare exactly.
using MarkerList = std::vector<std::pair<Text, Text>>;

// Appends `key` -> `item`; raises 457 when the marker is present (the list unchanged).
void Add(MarkerList& list, Text key, Text item);
bool Contains(const MarkerList& list, TextView key);

// Where a trapped member reports: the object's LastSql and LastError.
struct Report {
  Text& LastSql;
  Text& LastError;
};

// One "<option value=...>" per marker, captions from the "MailMerge" labels.
Text OptionsList(const MarkerList& fields);

// Loads the merge fields the group may use into `fields` when `loadFlag` is set (a
// marker already there fails); `clear` empties the list and sets the flag first.
// Trapped: LastError in number form, LastSql the statement.
void GetMergeFields(MarkerList& fields, bool& loadFlag, std::int32_t group, bool clear,
                    const Text& connectionString, Report report);
// Adds the group's statements to `statements` for markers not yet there, when
// `loadFlag` is set. Trapped.
void LoadSqlFields(MarkerList& statements, bool loadFlag, std::int32_t group, Report report);

// The recipient's member number for an individual (when above 0) or else an
// organisation; 0 when there is none. LastSql = the statement after the lookup.
std::int32_t GetMemberRef(std::int32_t individual, std::int32_t organisation, Report report);

struct MergeRequest {
  std::int32_t emailRef = 0;
  std::int32_t group = 0;
  bool returnIfMergeValuesFalse = true;
  bool reloadStatements = true;  // the object's clearSqlMergeObj
  Text connectionString;
};
// Replaces, in `body` itself, each marker of the group's statement list that it holds
// by the recipient's value. The merged body; the empty text when a value is missing and
// returnIfMergeValuesFalse is set, or on a trapped failure.
Text BuildEmailText(Text& body, MarkerList& statements, const MergeRequest& request, Report report);

// HTML options "names (address)" for the listed e-mail rows. Trapped.
Text GetEmailAddresses(const Text& emailRefs, const Text& connectionString, Report report);
// The row's address when it is a valid one, else empty. Trapped (LastError only).
Text GetEmailAddress(std::int32_t emailRef, Report report);
// The row's individual number, 0 if none. Not trapped.
std::int32_t GetIndividualRef(std::int32_t emailRef);

}  // namespace vexlan256::mailmerge
