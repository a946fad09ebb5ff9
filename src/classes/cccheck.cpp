// Class `cccheck`: façade and dispatch table.
#include "vexlan256/cccheck.hpp"

#include "classes/classes.hpp"
#include "utilities/cccheck.hpp"

namespace vexlan256 {

const ClassInfo& cccheckClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<cccheck> b(u"cccheck", u"{6AF88699-3B3E-4B43-A1DC-77CB1B372EB5}",
                            u"{FF1DF53E-3547-40C7-84E3-8876535C2A52}");
    b.Method(
        u"fCheckCC",
        {P{u"ccnumber", VarType::String, false, false}, P{u"cctype", VarType::String, false, false},
         P{u"Exp_Month", VarType::String}, P{u"Exp_Year", VarType::String}},
        VarType::String, [](cccheck& self, Args& a) {
          Text month = a.text(2), year = a.text(3);
          return Variant(self.fCheckCC(a.text(0), a.text(1), month, year));
        });
    return b.Build();
  }();
  return info;
}

const ClassInfo& cccheck::Class() const { return cccheckClass(); }

Text cccheck::fCheckCC(Text ccnumber, Text cctype, Text& Exp_Month, Text& Exp_Year) {
  return utilities::CheckCard(ccnumber, cctype, Exp_Month, Exp_Year);
}

}  // namespace vexlan256
