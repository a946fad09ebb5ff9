#include "classes/enumerations.hpp"

#include "vexlan256/report_enums.hpp"

namespace vexlan256 {

const std::vector<EnumInfo>& AllEnumerations() {
  static const std::vector<EnumInfo> all = {
      {u"ReportParameterDataType",
       {{u"rpdtNumber", rpdtNumber},
        {u"rpdtDateTime", rpdtDateTime},
        {u"rpdtText", rpdtText},
        {u"rpdtBoolean", rpdtBoolean},
        {u"rpdtCurrency", rpdtCurrency},
        {u"rpdtDate", rpdtDate},
        {u"rpdtUnknown", rpdtUnknown},
        {u"rpdtSQL", rpdtSQL}}},
      {u"ReportPageInstanceStatus",
       {{u"rpisActive", rpisActive},
        {u"rpisPaused", rpisPaused},
        {u"rpisDeleted", rpisDeleted},
        {u"rpisNotConfigured", rpisNotConfigured}}},
      {u"ReportStatusEnum",
       {{u"rsRepStatusActive", rsRepStatusActive},
        {u"rsRepStatusPaused", rsRepStatusPaused},
        {u"rsRepStatusDeleted", rsRepStatusDeleted},
        {u"rsRepStatusUnknown", rsRepStatusUnknown}}},
  };
  return all;
}

}  // namespace vexlan256
