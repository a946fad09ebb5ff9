// Name and address display formats: initials, first words, the template-driven
// salutation, known-as and label names, and the one-line display name of an address.
#pragma once

#include "vexlan256/variant.hpp"

namespace vexlan256::names {

// Address line 1, town and county (in capitals), trimmed and joined by ", ". Raises
// the invalid-argument failure (5) when all three are empty.
Text DisplayAddressName(TextView address1, TextView town, TextView county);

// DisplayAddressName as the trapped member runs it: with SysDebug on a failure gives
// the empty text and its named number form in `lastError`.
Text DisplayAddressNameTrapped(TextView address1, TextView town, TextView county, Text& lastError);

// First character, then each separator (space, "." or "-") with the character after
// it, capitalised once a separator has been seen: "jean-luc picard" gives "J-L P".
Text Initials(TextView input);

// Shortens `word` to its first word (up to the first space, trimmed) and returns it.
Text FirstWord(Variant& word);

enum class NameForm { Salutation, KnownAs, Label };

struct NameParts {
  const Text& title;
  const Text& surname;
  Text& forenames;  // KnownAs shortens it to its first word
  const Text& honour;
  const Text& initials;
};

// The site's template for `form` (table app_profile, section LabelName) with its
// placeholders replaced, trimmed. Applies the connection-string rule first.
Text FormatName(NameForm form, NameParts parts, const Text& connectionString = {});

}  // namespace vexlan256::names
