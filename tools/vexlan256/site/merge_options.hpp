// The mail merge page's field list. MailMerge.ReturnMergeOptionsList writes markers and
// labels into its options as stored; the page encodes them before they reach the HTML.
#pragma once

#include <cstdint>
#include <string>

#include "vexlan256/text.hpp"

namespace vexlan256::site {

// `options` as ReturnMergeOptionsList wrote them after GetMergeFields for `group`, with
// every marker and label HTML-encoded. The markers are read again, in the member's
// order, to tell where each option ends; options that do not match them are left out.
std::string EncodedMergeOptions(const Text& options, const Text& connection, std::int32_t group);

}  // namespace vexlan256::site
