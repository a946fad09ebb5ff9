// Class `Encoder`: façade and dispatch table.
#include "vexlan256/encoder.hpp"

#include "ciphers/encoder.hpp"
#include "classes/classes.hpp"

namespace vexlan256 {

const ClassInfo& EncoderClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    using E = Encoder;
    ClassBuilder<E> b(u"Encoder", u"{B621CC04-B2F7-4EC6-B1BA-ACF5D7B50013}",
                      u"{2EA41563-0092-46B9-A409-203AD9290D09}");
    // Members taking (str, sKey): the key may be lengthened and is written back.
    auto keyed = [](auto member) {
      return [member](E& self, Args& a) {
        Text str = a.text(0), key = a.text(1);
        Variant r((self.*member)(str, key));
        a[1] = Variant(key);
        return r;
      };
    };
    auto single = [](auto member) {
      return [member](E& self, Args& a) {
        Text str = a.text(0);
        return Variant((self.*member)(str));
      };
    };
    const std::vector<P> strKey = {P{u"str", VarType::String}, P{u"sKey", VarType::String}};
    b.Method(u"fGetKeyMod", {P{u"position", VarType::Integer}, P{u"key", VarType::String}},
             VarType::String, [](E& self, Args& a) {
               std::int16_t position = a.integer(0);
               Text key = a.text(1);
               Variant r(self.fGetKeyMod(position, key));
               a[1] = Variant(key);
               return r;
             });
    b.Method(u"fMakeHex", strKey, VarType::String, keyed(&E::fMakeHex));
    b.Method(u"fMakeStr", strKey, VarType::String, keyed(&E::fMakeStr));
    b.Method(u"fSplitInfo", {P{u"str", VarType::String}}, VarType::String, single(&E::fSplitInfo));
    b.Method(u"fZipInfo", {P{u"str", VarType::String}}, VarType::String, single(&E::fZipInfo));
    b.Method(u"fEncrypt", strKey, VarType::String, keyed(&E::fEncrypt));
    b.Method(u"fDecrypt", strKey, VarType::Variant, keyed(&E::fDecrypt));
    return b.Build();
  }();
  return info;
}

const ClassInfo& Encoder::Class() const { return EncoderClass(); }

Text Encoder::fGetKeyMod(std::int16_t& position, Text& key) {
  return ciphers::KeyCodeAt(position, key);
}
Text Encoder::fMakeHex(Text& str, Text& sKey) { return ciphers::MakeHex(str, sKey); }
Text Encoder::fMakeStr(Text& str, Text& sKey) { return ciphers::MakeStr(str, sKey); }
Text Encoder::fSplitInfo(Text& str) { return ciphers::SplitInfo(str); }
Text Encoder::fZipInfo(Text& str) { return ciphers::ZipInfo(str); }
Text Encoder::fEncrypt(Text& str, Text& sKey) { return ciphers::Encrypt(str, sKey); }
Variant Encoder::fDecrypt(Text& str, Text& sKey) { return Variant(ciphers::Decrypt(str, sKey)); }

}  // namespace vexlan256
