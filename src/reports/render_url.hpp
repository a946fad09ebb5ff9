// The render URL: every parameter value of a page instance in the query string of the
// report's render page, each beside an MD5 checksum of the value joined with a key the
// render page shares, date values also as checked day, month and year.
#pragma once

#include <string>

#include "reports/link_signature.hpp"
#include "reports/model.hpp"

namespace vexlan256::reports {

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
