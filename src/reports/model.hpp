// The report object tree as the work of the report classes sees it: references to the
// fields of a Report, a ReportPageInstance and a ReportParameterSet, and the list
// operations of the in-memory model.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "vexlan256/keyed_list.hpp"
#include "vexlan256/report_enums.hpp"
#include "vexlan256/reportoriginalparameter.hpp"
#include "vexlan256/reportpageinstance.hpp"
#include "vexlan256/reportpageinstancetpparam.hpp"
#include "vexlan256/reportparameter.hpp"

namespace vexlan256::reports {

struct ReportFields {
  std::int16_t& Report_REF;
  Text& ReportName;
  Text& ReportFileNameOld;
  Text& ReportFileNameNew;
  ReportStatusEnum& ReportStatus;
  KeyedList<ReportPageInstance>& PageInstances;
  Text& ReportUserContext;
  Text& RenderPageName;
  std::int32_t& CurrentPageInstanceRef;
  std::optional<KeyedList<ReportOriginalParameter>>& OriginalParameters;
};

struct PageInstanceFields {
  std::int32_t& ReportPageInstanceRef;
  std::int16_t& ReportRef;
  Text& PageName;
  std::int32_t& PageReportRef;
  ReportPageInstanceStatus& PageReportStatus;
  const std::shared_ptr<ReportParameterSet>& ParameterSet;
  Text& ReportPageUserContext;
};

struct ParameterSetFields {
  KeyedList<ReportParameter>& SetParameters;
  Text& SetUserContext;
  std::int32_t& SetPageInstanceRef;
};

// The report work's way into the objects' fields as held (not through the display-form
// properties), so that a load followed by a save writes back what was read.
struct ObjectFields {
  static PageInstanceFields Of(ReportPageInstance& p);
  static ParameterSetFields Of(ReportParameterSet& s);
  static const Text& HeldName(const ReportParameter& p) { return p.ParameterName_; }
  static const Variant& HeldValue(const ReportParameter& p) { return p.ParameterValue_; }
  static const Text& HeldPrompt(const ReportParameter& p) { return p.ParameterPrompt_; }
};

// Texts are stored with every apostrophe doubled (SqlQuote) and read back, where the
// interface says so, with every doubled one made single.
Text DisplayForm(TextView s);

// Everything back to the state of an unloaded report, with new, empty lists.
void ResetReport(ReportFields& r);

// Adds a temporary or user-defined value: an entry under the same key (in any case)
// is removed first, so the new one goes to the end of the list.
void AddKeyedValue(KeyedList<ReportPageInstanceTpParam>& list, const Text& key, const Text& value);

}  // namespace vexlan256::reports
