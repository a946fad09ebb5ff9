// Class `InIPrefs`: façade and dispatch table.
#include "vexlan256/iniprefs.hpp"

#include "classes/classes.hpp"
#include "utilities/ini_prefs.hpp"

namespace vexlan256 {

const ClassInfo& InIPrefsClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    using C = InIPrefs;
    ClassBuilder<C> b(u"InIPrefs", u"{7F56EA56-EC15-45B2-AA18-A0A471972FFE}",
                      u"{61A9FF86-9B25-4553-8376-321D7AF1FB65}");
    const P section{u"lpSectionName", VarType::String}, key{u"lpKeyName", VarType::String},
        file{u"inifile", VarType::String};
    b.Method(u"ProfileSaveItem", {section, key, P{u"lpValue", VarType::String}, file},
             VarType::Empty, [](C& self, Args& a) {
               Text s = a.text(0), k = a.text(1), v = a.text(2), f = a.text(3);
               self.ProfileSaveItem(s, k, v, f);
               return Variant();
             });
    b.Method(u"ProfileGetItem", {section, key, P{u"defaultValue", VarType::String}, file},
             VarType::String, [](C& self, Args& a) {
               Text s = a.text(0), k = a.text(1), d = a.text(2), f = a.text(3);
               return Variant(self.ProfileGetItem(s, k, d, f));
             });
    b.Method(u"ProfileDeleteItem", {section, key, file}, VarType::Empty, [](C& self, Args& a) {
      Text s = a.text(0), k = a.text(1), f = a.text(2);
      self.ProfileDeleteItem(s, k, f);
      return Variant();
    });
    b.Method(u"ProfileDeleteSection", {section, file}, VarType::Empty, [](C& self, Args& a) {
      Text s = a.text(0), f = a.text(1);
      self.ProfileDeleteSection(s, f);
      return Variant();
    });
    return b.Build();
  }();
  return info;
}

const ClassInfo& InIPrefs::Class() const { return InIPrefsClass(); }

void InIPrefs::ProfileSaveItem(Text& lpSectionName, Text& lpKeyName, Text& lpValue, Text& inifile) {
  utilities::ProfileSave(lpSectionName, lpKeyName, lpValue, inifile);
}
Text InIPrefs::ProfileGetItem(Text& lpSectionName, Text& lpKeyName, Text& defaultValue,
                              Text& inifile) {
  return utilities::ProfileGet(lpSectionName, lpKeyName, defaultValue, inifile);
}
void InIPrefs::ProfileDeleteItem(Text& lpSectionName, Text& lpKeyName, Text& inifile) {
  utilities::ProfileDeleteKey(lpSectionName, lpKeyName, inifile);
}
void InIPrefs::ProfileDeleteSection(Text& lpSectionName, Text& inifile) {
  utilities::ProfileDeleteSection(lpSectionName, inifile);
}

}  // namespace vexlan256
