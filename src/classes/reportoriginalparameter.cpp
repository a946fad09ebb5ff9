// Class `ReportOriginalParameter`: its dispatch table over its public fields.
#include "vexlan256/reportoriginalparameter.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& ReportOriginalParameterClass() {
  static const ClassInfo info = [] {
    using T = VarType;
    using R = ReportOriginalParameter;
    ClassBuilder<R> b(u"ReportOriginalParameter", u"{A850EF51-7EA6-4085-8F6B-BF81DA0A5DC9}",
                      u"{20FA5B29-7446-4E0D-8551-50974BE78F07}");
    b.Property(u"ReportParameterDefinitionRef", T::Integer,
               FieldGet(&R::ReportParameterDefinitionRef),
               FieldLet(&R::ReportParameterDefinitionRef));
    b.Property(u"ReportRef", T::Integer, FieldGet(&R::ReportRef), FieldLet(&R::ReportRef));
    b.Property(u"ParameterPassName", T::String, FieldGet(&R::ParameterPassName),
               FieldLet(&R::ParameterPassName));
    b.Property(u"ParameterName", T::String, FieldGet(&R::ParameterName),
               FieldLet(&R::ParameterName));
    b.Property(u"ParameterDefaultValue", T::String, FieldGet(&R::ParameterDefaultValue),
               FieldLet(&R::ParameterDefaultValue));
    b.Property(u"ParameterValueType", T::Long, FieldGet(&R::ParameterValueType),
               FieldLet(&R::ParameterValueType));
    b.Property(u"ParameterOrder", T::Integer, FieldGet(&R::ParameterOrder),
               FieldLet(&R::ParameterOrder));
    b.Property(u"ParameterPrompt", T::String, FieldGet(&R::ParameterPrompt),
               FieldLet(&R::ParameterPrompt));
    return b.Build();
  }();
  return info;
}

const ClassInfo& ReportOriginalParameter::Class() const { return ReportOriginalParameterClass(); }

}  // namespace vexlan256
