// A render link's query: the codes of its values and names, their decoding, and the
// link's signature. The render page that checks a link needs these and nothing of the
// report model.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256::reports {

// Letters A-Z, a-z and digits unchanged, a space as "+", every other character as "%"
// and its Windows-1252 code in two uppercase hexadecimal digits; a character outside
// Windows-1252 as "%u" and its UTF-16 code unit in four (U+0141 is %u0141).
Text EncodeUrlValue(TextView s);

// A pass name for the query: printable ASCII stays, except # & % + = which are coded as
// in EncodeUrlValue; a space is "+"; controls and non-ASCII characters are coded.
Text EncodeUrlName(TextView s);

// The inverse of both encoders ("+", %XX as Windows-1252, %uXXXX); nothing when a "%"
// is not followed by its digits.
std::optional<Text> DecodeUrlText(TextView s);

// The name/value pairs of a query, decoded, in order; empty parts between "&" are
// skipped. Nothing when a part has no "=" or does not decode.
std::optional<std::vector<std::pair<Text, Text>>> DecodeQuery(TextView query);

// The bytes the link signature covers: the fields "vexlan256 render link 1", the render
// page's name, the number of pairs in decimal, then each name and its value, every field
// written as its UTF-8 length in decimal, ":", its UTF-8 bytes and ",".
std::string LinkSignatureMessage(TextView renderPage,
                                 const std::vector<std::pair<Text, Text>>& pairs);

// HMAC-SHA256 of that message under the UTF-8 hash key, in lowercase hexadecimal.
Text LinkSignature(TextView renderPage, const std::vector<std::pair<Text, Text>>& pairs,
                   TextView hashKey);

}  // namespace vexlan256::reports
