// The argument structs of class `Report`'s long members.
#pragma once

#include <cstdint>

#include "vexlan256/text.hpp"

namespace vexlan256 {

// Arguments of the long members. An empty connection string leaves the thread's
// remembered one in use; a given one replaces it for later calls too.
// An unknown report (no row) raises at the first column read.
struct LoadReportArgs {
  std::int16_t theReportRef = 0;  // Report_REF
  Text theUserContext{};          // omitted or empty: "Unknown"
  Text theConnectionString{};
};
// Raises 94 (no page instance numbers), 13 (not a number) or 6 (past 2147483647) from
// the next number before anything is inserted; a failure inserts nothing.
struct CreateNewPageInstanceArgs {
  std::int16_t theReportRef = 0;
  Text thePageName{};     // the new page instance's name
  Text theUserContext{};  // context of the report and of the new page instance
  Text theConnectionString{};
};
struct SetupReportToRenderArgs {
  std::int16_t theReportRef = 0;
  std::int32_t theReportPageRef = 0;  // ReportPageInstanceRef made current (not checked)
  Text strConnectionString{};
};
// Raises 5 when the page instance is not loaded. The link ends with the report, the page
// and an HMAC-SHA256 signature of the whole link (docs/report-links.md).
struct ReportRenderURLArgs {
  Text theGlobalHashKey{};                 // appended to each value before its MD5 checksum
  std::int32_t ReportPageInstanceRef = 0;  // omitted or 0: the current page instance
};

}  // namespace vexlan256
