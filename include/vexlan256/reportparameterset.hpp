// Class `ReportParameterSet`: the parameter values of one page instance, loaded from
// the report's definitions and the page instance's saved parameters.
#pragma once

#include <cstdint>
#include <memory>

#include "vexlan256/keyed_list.hpp"
#include "vexlan256/object.hpp"
#include "vexlan256/report_enums.hpp"
#include "vexlan256/reportparameter.hpp"
#include "vexlan256/reportparameterset_args.hpp"

namespace vexlan256 {

namespace reports {
struct ParameterSetFields;
struct ObjectFields;
}  // namespace reports

class ReportParameterSet : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // An enumerator over the parameters in list order (an ordinary property: it does not
  // make the set iterable by for-each).
  std::shared_ptr<Enumerator> NewEnum() const;
  std::int16_t ParameterCount() const;

  // Clears the set and fills it from the report's definitions, then from the page
  // instance's saved parameters (which replace the defaults). The page instance number
  // and user context are kept for saving; a NULL column raises at that column.
  void LoadReportParameters(std::int32_t& theReportPageInstanceRef, std::int16_t& theReportRef,
                            Text& theUserContext);
  // Adds (or replaces, moving it to the end) the parameter of one definition, over a
  // connection of its own.
  void AddParameter(AddParameterArgs& a);
  void AddParameter(AddParameterArgs&& a) { AddParameter(a); }
  // As AddParameter, over the thread's open report connection.
  void privAddParameter(AddParameterArgs& a);
  void privAddParameter(AddParameterArgs&& a) { privAddParameter(a); }
  void ClearReportParameters();
  // The parameter at a position or under a definition number as decimal text; raises
  // 5 for an absent key, 9 for a position out of range. The default member.
  std::shared_ptr<ReportParameter> Item(Variant& vIndex) const;
  // Stores every parameter (update when ParameterRef is not 0, else insert; the
  // parameter keeps ParameterRef 0) and links it to the page instance. Texts are sent
  // with apostrophes doubled.
  void SaveReportParameters();

 private:
  friend struct reports::ObjectFields;
  reports::ParameterSetFields Fields();

  KeyedList<ReportParameter> SetParameters_;  // key: ParameterDefinitionRef as decimal text
  Text SetUserContext_;
  std::int32_t SetPageInstanceRef_ = 0;
};

}  // namespace vexlan256
