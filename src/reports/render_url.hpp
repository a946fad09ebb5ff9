// The render URL: every parameter value of a page instance in the query string of the
// report's render page, each beside an MD5 checksum of the value joined with a key the
// render page shares, date values also as checked day, month and year.
#pragma once

#include "reports/model.hpp"

namespace vexlan256::reports {

// Letters A-Z, a-z and digits unchanged, a space as "+", every other character as "%"
// and its Windows-1252 code in two uppercase hexadecimal digits.
Text EncodeUrlValue(TextView s);

// The day, month and year of `date` (a date serial), each with its checksum, and the
// marker that parameter `index` carries date parts.
Text BuildDateCheck(double date, std::int32_t index, const Text& passName, const Text& hashKey);

// `pageInstanceRef` 0: the current page instance. Raises 5 when the page instance is
// not loaded, 94 for a parameter whose value is null.
Text ReportRenderURL(const ReportFields& r, const Text& hashKey, std::int16_t pageInstanceRef);

}  // namespace vexlan256::reports
