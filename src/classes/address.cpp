// Class `address`: its dispatch table and common members.
#include "vexlan256/address.hpp"

#include "classes/address_parts.hpp"
#include "classes/classes.hpp"
#include "classes/common_members.hpp"

namespace vexlan256 {

const ClassInfo& addressClass() {
  static const ClassInfo info = [] {
    ClassBuilder<address> b(u"address", u"{13ECD450-A9DE-4BA6-BE1B-D17B334F5802}",
                            u"{0A794914-913E-4DED-A9D8-7FE8FDE104BB}");
    AddAddressCommonMembers(b);
    AddAddressRecordMembers(b);
    AddAddressFormMembers(b);
    AddAddressNameMembers(b);
    return b.Build();
  }();
  return info;
}

const ClassInfo& address::Class() const { return addressClass(); }

void address::SysDebug(bool& bDebug) { common::SetSysDebug(bDebug); }
void address::OnErrorOnly(bool& bErrOnly) { common::SetOnErrorOnly(bErrOnly); }
void address::RemoteHostIP(Text& IPAddress) { common::SetRemoteHostIP(IPAddress); }
void address::Connection(Text& connectionString) { common::SetConnection(connectionString); }
void address::TextID(std::int32_t& TxtID) { common::SetTextID(TxtID); }
void address::appDictShowText(ObjectRef& dictObjDictShowText) {
  ThreadSettings::Current().ShowTextDictionary = AsHostDictionary(dictObjDictShowText);
}
void address::appDictWebConfig(ObjectRef& dictDictWebConfig) {
  ThreadSettings::Current().WebConfigDictionary = AsHostDictionary(dictDictWebConfig);
}

void AddAddressCommonMembers(ClassBuilder<address>& b) { AddCommonMembers(b, true); }

}  // namespace vexlan256
