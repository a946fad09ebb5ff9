// Class `ReportPageInstanceTpParam`: its dispatch table over its public fields.
#include "vexlan256/reportpageinstancetpparam.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& ReportPageInstanceTpParamClass() {
  static const ClassInfo info = [] {
    using R = ReportPageInstanceTpParam;
    ClassBuilder<R> b(u"ReportPageInstanceTpParam", u"{F8722C53-E875-4836-A97C-574992DE3C9E}",
                      u"{F4ABD710-9ACF-4749-A274-18A0B7D3A43E}");
    b.Property(u"ParameterKey", VarType::String, FieldGet(&R::ParameterKey),
               FieldLet(&R::ParameterKey));
    b.Property(u"ParameterValue", VarType::String, FieldGet(&R::ParameterValue),
               FieldLet(&R::ParameterValue));
    return b.Build();
  }();
  return info;
}

const ClassInfo& ReportPageInstanceTpParam::Class() const {
  return ReportPageInstanceTpParamClass();
}

}  // namespace vexlan256
