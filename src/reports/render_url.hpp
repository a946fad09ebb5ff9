// The render URL: every parameter value of a page instance in the query string of the
// report's render page, each beside an MD5 checksum of the value joined with a key the
// render page shares, date values also as checked day, month and year.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/model.hpp"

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

// The day, month and year of `date` (a date serial), each with its checksum, and the
// marker that parameter `index` carries date parts.
Text BuildDateCheck(double date, std::int32_t index, const Text& passName, const Text& hashKey);

// After "&ParamCount=n" the link carries "&ReportRef=", "&PageRef=" and
// "&LinkSignature=" (the LinkSignature of the render page and every pair before it).
// `pageInstanceRef` 0: the current page instance. Raises 5 when the page instance is
// not loaded, 94 for a parameter whose value is null.
//
// A value of type rpdtDateTime or rpdtDate gets date parts when it reads as a date: day,
// month and year in the order of the deployment's short_date_format (default d/m/y),
// separated by / - . space or comma, the month also as a name of three letters or more,
// a two-digit year as 2000-2029 or 1930-1999, or the ISO form yyyy-mm-dd; each may be
// followed by a time. A time alone counts as the date 30/12/1899. Anything else (two
// parts, a day the month does not have, words) is sent without date parts.
Text ReportRenderURL(const ReportFields& r, const Text& hashKey, std::int32_t pageInstanceRef);

}  // namespace vexlan256::reports
