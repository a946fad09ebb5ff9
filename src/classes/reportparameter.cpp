// Class `ReportParameter`: its dispatch table and its properties.
#include "vexlan256/reportparameter.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"
#include "reports/model.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& ReportParameterClass() {
  static const ClassInfo info = [] {
    using T = VarType;
    using R = ReportParameter;
    ClassBuilder<R> b(u"ReportParameter", u"{87959D52-9382-4AF6-B3FF-4D882B0DFF6C}",
                      u"{5AB71627-0432-424F-BCDB-B2A4D47121AA}");
    b.Property(u"ParameterRef", T::Long, Get(&R::ParameterRef), Let(&R::ParameterRef));
    b.Property(u"ParameterDefinitionRef", T::Integer, Get(&R::ParameterDefinitionRef),
               Let(&R::ParameterDefinitionRef));
    b.Property(u"ParameterUserDefined", T::Boolean, Get(&R::ParameterUserDefined),
               Let(&R::ParameterUserDefined));
    b.Property(u"ParameterName", T::String, Get(&R::ParameterName), Let(&R::ParameterName));
    b.Property(u"ParameterValue", T::Variant, Get(&R::ParameterValue), Let(&R::ParameterValue));
    b.Property(u"ParameterPrompt", T::String, Get(&R::ParameterPrompt), Let(&R::ParameterPrompt));
    b.Property(u"ParameterDataType", T::Long, Get(&R::ParameterDataType),
               Let(&R::ParameterDataType));
    b.Property(u"ParameterDefPassName", T::String, Get(&R::ParameterDefPassName),
               Let(&R::ParameterDefPassName));
    b.Property(u"ParameterDefName", T::String, Get(&R::ParameterDefName),
               Let(&R::ParameterDefName));
    b.Property(u"ParameterDefDefaultValue", T::String, Get(&R::ParameterDefDefaultValue),
               Let(&R::ParameterDefDefaultValue));
    b.Property(u"ParameterDefValueType", T::Long, Get(&R::ParameterDefValueType),
               Let(&R::ParameterDefValueType));
    b.Property(u"ParameterDefOrder", T::Integer, Get(&R::ParameterDefOrder),
               Let(&R::ParameterDefOrder));
    b.Property(u"ParameterDefPrompt", T::String, Get(&R::ParameterDefPrompt),
               Let(&R::ParameterDefPrompt));
    b.Property(u"ParameterUserContext", T::String, Get(&R::ParameterUserContext),
               Let(&R::ParameterUserContext));
    b.Property(u"ParameterPublic", T::Boolean, Get(&R::ParameterPublic), Let(&R::ParameterPublic));
    return b.Build();
  }();
  return info;
}

const ClassInfo& ReportParameter::Class() const { return ReportParameterClass(); }

// Properties read back as held.
std::int32_t ReportParameter::ParameterRef() const { return ParameterRef_; }
std::int16_t ReportParameter::ParameterDefinitionRef() const { return ParameterDefinitionRef_; }
bool ReportParameter::ParameterUserDefined() const { return ParameterUserDefined_; }
ReportParameterDataType ReportParameter::ParameterDataType() const { return ParameterDataType_; }
Text ReportParameter::ParameterDefPassName() const { return ParameterDefPassName_; }
Text ReportParameter::ParameterDefDefaultValue() const { return ParameterDefDefaultValue_; }
ReportParameterDataType ReportParameter::ParameterDefValueType() const {
  return ParameterDefValueType_;
}
std::int16_t ReportParameter::ParameterDefOrder() const { return ParameterDefOrder_; }
bool ReportParameter::ParameterPublic() const { return ParameterPublic_; }

// Every property stores what is written unchanged.
void ReportParameter::ParameterRef(std::int32_t value) { ParameterRef_ = value; }
void ReportParameter::ParameterDefinitionRef(std::int16_t value) {
  ParameterDefinitionRef_ = value;
}
void ReportParameter::ParameterUserDefined(bool value) { ParameterUserDefined_ = value; }
void ReportParameter::ParameterName(const Text& value) { ParameterName_ = value; }
void ReportParameter::ParameterValue(const Variant& value) { ParameterValue_ = value; }
void ReportParameter::ParameterPrompt(const Text& value) { ParameterPrompt_ = value; }
void ReportParameter::ParameterDataType(ReportParameterDataType value) {
  ParameterDataType_ = value;
}
void ReportParameter::ParameterDefPassName(const Text& value) { ParameterDefPassName_ = value; }
void ReportParameter::ParameterDefName(const Text& value) { ParameterDefName_ = value; }
void ReportParameter::ParameterDefDefaultValue(const Text& value) {
  ParameterDefDefaultValue_ = value;
}
void ReportParameter::ParameterDefValueType(ReportParameterDataType value) {
  ParameterDefValueType_ = value;
}
void ReportParameter::ParameterDefOrder(std::int16_t value) { ParameterDefOrder_ = value; }
void ReportParameter::ParameterDefPrompt(const Text& value) { ParameterDefPrompt_ = value; }
void ReportParameter::ParameterUserContext(const Text& value) { ParameterUserContext_ = value; }
void ReportParameter::ParameterPublic(bool value) { ParameterPublic_ = value; }

// Display-form reads.
Text ReportParameter::ParameterName() const { return reports::DisplayForm(ParameterName_); }
Variant ReportParameter::ParameterValue() const {
  return Variant(Trim(reports::DisplayForm(ParameterValue_.ToText())));
}
Text ReportParameter::ParameterPrompt() const { return reports::DisplayForm(ParameterPrompt_); }
Text ReportParameter::ParameterDefName() const { return reports::DisplayForm(ParameterDefName_); }
Text ReportParameter::ParameterDefPrompt() const {
  return reports::DisplayForm(ParameterDefPrompt_);
}
Text ReportParameter::ParameterUserContext() const {
  return reports::DisplayForm(ParameterUserContext_);
}

}  // namespace vexlan256
