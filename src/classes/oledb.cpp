// Class `OleDB`: façade and dispatch table.
#include "vexlan256/oledb.hpp"

#include "ciphers/string_cipher.hpp"
#include "classes/classes.hpp"

namespace vexlan256 {

const ClassInfo& OleDBClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    ClassBuilder<OleDB> b(u"OleDB", u"{8379C7D2-14CE-4107-9CD7-DEEA1A78D2CF}",
                          u"{94878132-9975-4666-909A-15F5198FBB96}");
    b.Method(u"fAssembleString",
             {P{u"sServerName", VarType::String}, P{u"sUserID", VarType::String},
              P{u"sPassword", VarType::String}, P{u"sDatabase", VarType::String},
              P{u"bEncrypt", VarType::Boolean}},
             VarType::Variant, [](OleDB& self, Args& a) {
               Text server = a.text(0), user = a.text(1), password = a.text(2),
                    database = a.text(3);
               bool encrypt = a.boolean(4);
               Variant r = self.fAssembleString(server, user, password, database, encrypt);
               a[2] = Variant(password);
               return r;
             });
    return b.Build();
  }();
  return info;
}

const ClassInfo& OleDB::Class() const { return OleDBClass(); }

Variant OleDB::fAssembleString(Text& sServerName, Text& sUserID, Text& sPassword, Text& sDatabase,
                               bool& bEncrypt) {
  return Variant(
      ciphers::AssembleConnectionString(sServerName, sUserID, sPassword, sDatabase, bEncrypt));
}

}  // namespace vexlan256
