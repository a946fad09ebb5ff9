// Class `dllInfo`: façade and dispatch table.
#include "vexlan256/dllinfo.hpp"

#include "classes/classes.hpp"
#include "utilities/dll_info.hpp"

namespace vexlan256 {

const ClassInfo& dllInfoClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<dllInfo> b(u"dllInfo", u"{0CB07095-6FEE-4942-8408-BC1AE125FDFA}",
                            u"{948C6FB1-8441-45DB-809E-AB426EB91AE0}");
    b.Method(u"DllPath", {P{u"sObject", VarType::String}}, VarType::String,
             [](dllInfo& self, Args& a) {
               Text s = a.text(0);
               return Variant(self.DllPath(s));
             });
    b.Method(u"VersionInfo", {P{u"sObject", VarType::String}}, VarType::String,
             [](dllInfo& self, Args& a) {
               Text s = a.text(0);
               return Variant(self.VersionInfo(s));
             });
    return b.Build();
  }();
  return info;
}

const ClassInfo& dllInfo::Class() const { return dllInfoClass(); }

Text dllInfo::DllPath(Text& sObject) { return utilities::ComponentPath(sObject); }
Text dllInfo::VersionInfo(Text& sObject) { return utilities::ComponentVersion(sObject); }

}  // namespace vexlan256
