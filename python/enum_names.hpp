// The report enumerations by name, as the module publishes them and its stubs list them.
#pragma once

#include <cstdint>
#include <utility>

#include "vexlan256/report_enums.hpp"

namespace vexlan256::python {

inline constexpr std::pair<const char*, std::int32_t> kEnumValues[] = {
    {"rpdtNumber", rpdtNumber},
    {"rpdtDateTime", rpdtDateTime},
    {"rpdtText", rpdtText},
    {"rpdtBoolean", rpdtBoolean},
    {"rpdtCurrency", rpdtCurrency},
    {"rpdtDate", rpdtDate},
    {"rpdtUnknown", rpdtUnknown},
    {"rpdtSQL", rpdtSQL},
    {"rpisActive", rpisActive},
    {"rpisPaused", rpisPaused},
    {"rpisDeleted", rpisDeleted},
    {"rpisNotConfigured", rpisNotConfigured},
    {"rsRepStatusActive", rsRepStatusActive},
    {"rsRepStatusPaused", rsRepStatusPaused},
    {"rsRepStatusDeleted", rsRepStatusDeleted},
    {"rsRepStatusUnknown", rsRepStatusUnknown},
};

}  // namespace vexlan256::python
