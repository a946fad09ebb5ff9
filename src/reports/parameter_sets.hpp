// Parameter sets: loaded from a report's definitions and a page instance's saved
// parameters, added one by one over a report connection, and saved.
#pragma once

#include <memory>

#include "platform/db/database.hpp"
#include "reports/model.hpp"
#include "vexlan256/reportparameterset_args.hpp"

namespace vexlan256::reports {

// Defaults first; each saved parameter replaces the default of its definition and
// goes to the end of the list.
// The thread's report connection: open while a load or an add runs, left open by one
// that fails (the late-bound privAddParameter runs over it, and fails without it).
std::shared_ptr<db::Connection>& ReportConnection();

void LoadReportParameters(ParameterSetFields& s, std::int32_t pageInstanceRef,
                          std::int16_t reportRef, const Text& userContext);
// Over `connection`, which must be open.
void PrivAddParameter(ParameterSetFields& s, const AddParameterArgs& a,
                      const std::shared_ptr<db::Connection>& connection);
// Opens the report connection for one PrivAddParameter.
void AddParameter(ParameterSetFields& s, const AddParameterArgs& a);
void ClearReportParameters(ParameterSetFields& s);
// Updates stored parameters, inserts new ones, and links each to the page instance.
void SaveReportParameters(ParameterSetFields& s);

}  // namespace vexlan256::reports
