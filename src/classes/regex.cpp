// Class `RegEx`: façade and dispatch table.
#include "vexlan256/regex.hpp"

#include "classes/classes.hpp"
#include "utilities/regex_match.hpp"

namespace vexlan256 {

const ClassInfo& RegExClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<RegEx> b(u"RegEx", u"{2B3928C7-09FB-4B7C-B224-29C73CF12119}",
                          u"{7B461FD3-225F-4FE4-A373-2DD8FC21AA8D}");
    b.Method(u"TestRegExp", {P{u"sPattern", VarType::String}, P{u"sCheckMe", VarType::String}},
             VarType::Variant, [](RegEx& self, Args& a) {
               Text pattern = a.text(0), text = a.text(1);
               return self.TestRegExp(pattern, text);
             });
    return b.Build();
  }();
  return info;
}

const ClassInfo& RegEx::Class() const { return RegExClass(); }

Variant RegEx::TestRegExp(Text& sPattern, Text& sCheckMe) {
  return Variant(utilities::TestRegExp(sPattern, sCheckMe));
}

}  // namespace vexlan256
