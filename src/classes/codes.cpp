// Class `Codes`: façade and dispatch table.
#include "vexlan256/codes.hpp"

#include "classes/classes.hpp"
#include "utilities/codes.hpp"

namespace vexlan256 {

const ClassInfo& CodesClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<Codes> b(u"Codes", u"{F8EE3D23-7DD9-4B76-BBBC-8688369DA380}",
                          u"{D610609E-5B95-4142-AD61-5FCA0BB7429A}");
    b.Method(u"GetCodes", {}, VarType::Variant, [](Codes& self, Args&) { return self.GetCodes(); });
    b.Method(u"modCode", {P{u"code", VarType::Variant}}, VarType::Variant,
             [](Codes& self, Args& a) { return self.modCode(a[0]); });
    return b.Build();
  }();
  return info;
}

const ClassInfo& Codes::Class() const { return CodesClass(); }

Variant Codes::GetCodes() { return Variant(utilities::WeeklyCode()); }
Variant Codes::modCode(Variant& code) { return utilities::ModCode(code); }

}  // namespace vexlan256
