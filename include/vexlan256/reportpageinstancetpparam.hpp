// Class `ReportPageInstanceTpParam`: one temporary or user-defined text value of a
// page instance.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class ReportPageInstanceTpParam : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  Text ParameterKey;
  Text ParameterValue;
};

}  // namespace vexlan256
