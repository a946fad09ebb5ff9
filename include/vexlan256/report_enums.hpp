// The report enumerations. Values are plain 32-bit numbers: a number read from the
// database or given by the host is stored as it is, member or not.
#pragma once

#include <cstdint>

namespace vexlan256 {

// A parameter's value type; the two date types add D/M/Y parts to the render URL.
enum ReportParameterDataType : std::int32_t {
  rpdtNumber = 1,
  rpdtDateTime = 2,
  rpdtText = 3,
  rpdtBoolean = 4,
  rpdtCurrency = 5,
  rpdtDate = 6,
  rpdtUnknown = 7,
  rpdtSQL = 8,
};

// A page instance's status; a new one gets the insert procedure's own.
enum ReportPageInstanceStatus : std::int32_t {
  rpisActive = 1,
  rpisPaused = 2,
  rpisDeleted = 3,
  rpisNotConfigured = 4,
};

// A report's status; rsRepStatusUnknown marks a reset, not-yet-loaded report.
enum ReportStatusEnum : std::int32_t {
  rsRepStatusActive = 1,
  rsRepStatusPaused = 2,
  rsRepStatusDeleted = 3,
  rsRepStatusUnknown = 99,
};

}  // namespace vexlan256
