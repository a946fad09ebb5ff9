// Loading and saving reports and page instances through the report procedures. Each
// member opens a connection of its own and closes it at the end; a failure unwinds
// with the objects holding what was done before it.
#pragma once

#include "reports/model.hpp"

namespace vexlan256::reports {

void LoadReport(ReportFields& r, std::int16_t reportRef, const Text& userContext,
                const Text& connectionString);
// Stores a new page instance numbered after the report's highest one, makes it the
// current one, and saves the report (which stores its default parameters).
void CreateNewPageInstance(ReportFields& r, std::int16_t reportRef, const Text& pageName,
                           const Text& userContext, const Text& connectionString);
void SaveReport(ReportFields& r);
void SetupReportToRender(ReportFields& r, std::int16_t reportRef, std::int32_t pageRef,
                         const Text& connectionString);

void LoadPageInstance(PageInstanceFields& p, std::int32_t pageInstanceRef, const Text& userContext);
void SavePageInstance(PageInstanceFields& p);

}  // namespace vexlan256::reports
