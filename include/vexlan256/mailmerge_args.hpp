// The argument structs of class `MailMerge`'s long members.
#pragma once

#include <cstdint>

#include "vexlan256/text.hpp"

namespace vexlan256 {

// Arguments of the long members. An empty connection string leaves the thread's
// remembered one in use; a given one replaces it for later calls too.
struct GetMergeFieldsArgs {
  std::int32_t group = 0;  // web_mailmerge_group_ref whose permitted fields are loaded
  // true empties the field list and sets clearMergeObj first; loading into a list that
  // already holds a marker fails (457, trapped).
  bool clear = false;  // omitted: false
  Text connectionString{};
};
struct BuildEmailTextArgs {
  Text emailBody{};           // rewritten in place as markers are replaced
  std::int32_t emailRef = 0;  // the recipient's e-mail row; its member fills [/MEM]
  std::int32_t group = 0;     // whose statements are loaded (while clearSqlMergeObj)
  // true: a statement that finds nothing makes the result empty; either way its marker
  // is replaced by an empty text.
  bool ReturnIfMergeValuesFalse = true;  // omitted: true
  Text connectionString{};
};
struct GetEmailAddressesArgs {
  // E-mail numbers separated by commas; shorter than two characters: no query and
  // "No email refs entered" in LastError; an item that is not digits: 13 (trapped).
  Text emailRefs{};
  Text connectionString{};
};

}  // namespace vexlan256
