// Class `ReportOriginalParameter`: one parameter definition of a report, as loaded.
#pragma once

#include <cstdint>

#include "vexlan256/object.hpp"
#include "vexlan256/report_enums.hpp"

namespace vexlan256 {

class ReportOriginalParameter : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  std::int16_t ReportParameterDefinitionRef = 0;  // its key in the report's list
  std::int16_t ReportRef = 0;
  Text ParameterPassName;  // the name under which the value is passed in the render URL
  Text ParameterName;
  Text ParameterDefaultValue;
  ReportParameterDataType ParameterValueType{};
  std::int16_t ParameterOrder = 0;
  Text ParameterPrompt;
};

}  // namespace vexlan256
