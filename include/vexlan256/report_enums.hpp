// The report enumerations. Values are plain 32-bit numbers: a number read from the
// database or given by the host is stored as it is, member or not.
#pragma once

#include <cstdint>

namespace vexlan256 {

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

enum ReportPageInstanceStatus : std::int32_t {
  rpisActive = 1,
  rpisPaused = 2,
  rpisDeleted = 3,
  rpisNotConfigured = 4,
};

enum ReportStatusEnum : std::int32_t {
  rsRepStatusActive = 1,
  rsRepStatusPaused = 2,
  rsRepStatusDeleted = 3,
  rsRepStatusUnknown = 99,
};

}  // namespace vexlan256
