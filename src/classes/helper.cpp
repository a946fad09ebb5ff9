// Class `Helper`: façade and dispatch table.
#include "vexlan256/helper.hpp"

#include "classes/classes.hpp"
#include "core/text_helpers.hpp"
#include "utilities/quotes.hpp"

namespace vexlan256 {

const ClassInfo& HelperClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<Helper> b(u"Helper", u"{08640981-2D91-48FD-8946-82DE9A1F8C2C}",
                           u"{E9D54F3D-BDF0-4446-A12A-DCD6D1081F6A}");
    b.Method(u"returnSQLFriendlyString", {P{u"theString", VarType::String, false, false}},
             VarType::String, [](Helper& self, Args& a) {
               return Variant(self.returnSQLFriendlyString(a.text(0)));
             });
    b.Method(u"returnDisplayFriendlyStringFromSQL",
             {P{u"theString", VarType::String, false, false}}, VarType::String,
             [](Helper& self, Args& a) {
               return Variant(self.returnDisplayFriendlyStringFromSQL(a.text(0)));
             });
    return b.Build();
  }();
  return info;
}

const ClassInfo& Helper::Class() const { return HelperClass(); }

Text Helper::returnSQLFriendlyString(Text theString) { return SqlQuote(theString); }
Text Helper::returnDisplayFriendlyStringFromSQL(Text theString) {
  return utilities::DisplayFriendly(theString);
}

}  // namespace vexlan256
