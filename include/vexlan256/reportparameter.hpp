// Class `ReportParameter`: a page instance's value of one report parameter, with a
// copy of the parameter's definition.
#pragma once

#include <cstdint>

#include "vexlan256/object.hpp"
#include "vexlan256/report_enums.hpp"

namespace vexlan256 {

namespace reports {
struct ObjectFields;
}

// Properties marked "display form" read back with every doubled apostrophe made single;
// every property stores what is written unchanged.
class ReportParameter : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  std::int32_t ParameterRef() const;  // number of the stored row; 0 = never stored
  void ParameterRef(std::int32_t value);
  std::int16_t ParameterDefinitionRef() const;
  void ParameterDefinitionRef(std::int16_t value);
  bool ParameterUserDefined() const;
  void ParameterUserDefined(bool value);
  Text ParameterName() const;  // display form
  void ParameterName(const Text& value);
  // A text: the value as text, in display form, without leading and trailing spaces.
  // Raises 94 for a null value.
  Variant ParameterValue() const;
  void ParameterValue(const Variant& value);
  Text ParameterPrompt() const;  // display form
  void ParameterPrompt(const Text& value);
  ReportParameterDataType ParameterDataType() const;
  void ParameterDataType(ReportParameterDataType value);
  Text ParameterDefPassName() const;
  void ParameterDefPassName(const Text& value);
  Text ParameterDefName() const;  // display form
  void ParameterDefName(const Text& value);
  Text ParameterDefDefaultValue() const;
  void ParameterDefDefaultValue(const Text& value);
  ReportParameterDataType ParameterDefValueType() const;
  void ParameterDefValueType(ReportParameterDataType value);
  std::int16_t ParameterDefOrder() const;
  void ParameterDefOrder(std::int16_t value);
  Text ParameterDefPrompt() const;  // display form
  void ParameterDefPrompt(const Text& value);
  Text ParameterUserContext() const;  // display form
  void ParameterUserContext(const Text& value);
  bool ParameterPublic() const;
  void ParameterPublic(bool value);

 private:
  friend struct reports::ObjectFields;
  // Initial values of a new parameter.
  std::int32_t ParameterRef_ = 0;
  std::int16_t ParameterDefinitionRef_ = 0;
  bool ParameterUserDefined_ = false;
  Text ParameterName_;
  Variant ParameterValue_ = Variant(Text());
  Text ParameterPrompt_;
  ReportParameterDataType ParameterDataType_ = rpdtUnknown;
  Text ParameterDefPassName_;
  Text ParameterDefName_;
  Text ParameterDefDefaultValue_;
  ReportParameterDataType ParameterDefValueType_ = rpdtUnknown;
  std::int16_t ParameterDefOrder_ = 0;
  Text ParameterDefPrompt_;
  Text ParameterUserContext_;
  bool ParameterPublic_ = false;
};

}  // namespace vexlan256
