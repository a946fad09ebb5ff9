// Class `cMD5`: façade and dispatch table.
#include "vexlan256/cmd5.hpp"

#include "ciphers/md5.hpp"
#include "classes/classes.hpp"

namespace vexlan256 {

const ClassInfo& cMD5Class() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<cMD5> b(u"cMD5", u"{504F45A6-C526-4201-957E-8B5CCEA7BB83}",
                         u"{B213171F-56A7-46F7-B429-88FC9220BDCC}");
    b.Method(u"md5", {P{u"sMessage", VarType::String}}, VarType::String, [](cMD5& self, Args& a) {
      Text s = a.text(0);
      return Variant(self.md5(s));
    });
    return b.Build();
  }();
  return info;
}

const ClassInfo& cMD5::Class() const { return cMD5Class(); }

Text cMD5::md5(Text& sMessage) { return ciphers::Md5Hex(sMessage); }

}  // namespace vexlan256
