// Class `decrypt`: façade and dispatch table.
#include "vexlan256/decrypt.hpp"

#include "ciphers/string_cipher.hpp"
#include "classes/classes.hpp"

namespace vexlan256 {

const ClassInfo& decryptClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<decrypt> b(u"decrypt", u"{57B5286F-D49B-4EC0-AE87-F844F0FFE3B1}",
                            u"{0414F941-FC15-4E4E-BBDC-C9BC2EB7B4C3}");
    b.Method(u"fEncryptString", {P{u"sCrypt", VarType::String}}, VarType::Variant,
             [](decrypt& self, Args& a) {
               Text s = a.text(0);
               return self.fEncryptString(s);
             });
    b.Method(u"fDecryptString", {P{u"sCrypt", VarType::String}}, VarType::Variant,
             [](decrypt& self, Args& a) {
               Text s = a.text(0);
               return self.fDecryptString(s);
             });
    return b.Build();
  }();
  return info;
}

const ClassInfo& decrypt::Class() const { return decryptClass(); }

Variant decrypt::fEncryptString(Text& sCrypt) {
  if (sCrypt.empty()) return Variant();
  return Variant(ciphers::Scramble(sCrypt));
}

Variant decrypt::fDecryptString(Text& sCrypt) {
  if (sCrypt.empty()) return Variant(false);
  return Variant(ciphers::Unscramble(sCrypt));
}

}  // namespace vexlan256
