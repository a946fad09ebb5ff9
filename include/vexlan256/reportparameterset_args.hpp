// The argument struct of class `ReportParameterSet`'s AddParameter and privAddParameter.
#pragma once

#include <cstdint>

#include "vexlan256/report_enums.hpp"
#include "vexlan256/text.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256 {

// Arguments of AddParameter and privAddParameter.
// The definition's own fields are read from the database; an unknown definition
// raises and adds nothing.
struct AddParameterArgs {
  std::int16_t theParameterDefRef = 0;  // the definition; also the parameter's key
  bool theParameterUserDefined = false;
  Text theParameterName{};
  Variant theParameterValue{};
  Text theParameterPrompt{};
  ReportParameterDataType theParameterDataType{};
  std::int32_t theParameterRef = 0;  // the stored row; omitted or 0: inserted when saved
  bool theParameterPublic = false;   // omitted: false
};

}  // namespace vexlan256
