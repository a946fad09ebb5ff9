// Class `ReportPageInstanceTpParam`: one temporary or user-defined text value of a
// page instance.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class ReportPageInstanceTpParam : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  Text ParameterKey;  // its key in the page instance's list (matched in any case)
  Text ParameterValue;
};

}  // namespace vexlan256
