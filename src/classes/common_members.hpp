// The common members of `address` and `MailMerge`: they set the thread's shared
// settings, and LastSql/LastError report what the last data method did.
#pragma once

#include "core/dispatch.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {

// A dictionary argument must be a host dictionary; Nothing clears the reference.
std::shared_ptr<HostDictionary> AsHostDictionary(const ObjectRef& o);

// Adds SysDebug, OnErrorOnly, RemoteHostIP, Connection, TextID, (with dictionaries:
// appDictShowText, appDictWebConfig), then the LastSql and LastError properties. C has
// the typed members of the same names and the public fields LastSql and LastError.
template <class C>
void AddCommonMembers(ClassBuilder<C>& b, bool withDictionaries) {
  using P = ParamInfo;
  auto setter = [](auto member, auto read) {
    return [member, read](C& self, Args& a) {
      auto v = read(a[0]);
      (self.*member)(v);
      return Variant();
    };
  };
  auto asBool = [](const Variant& v) { return v.ToBoolean(); };
  auto asText = [](const Variant& v) { return v.ToText(); };
  auto asLong = [](const Variant& v) { return v.ToLong(); };
  auto asObject = [](const Variant& v) { return v.ToObject(); };
  b.Method(u"SysDebug", {P{u"bDebug", VarType::Boolean}}, VarType::Empty,
           setter(&C::SysDebug, asBool));
  b.Method(u"OnErrorOnly", {P{u"bErrOnly", VarType::Boolean}}, VarType::Empty,
           setter(&C::OnErrorOnly, asBool));
  b.Method(u"RemoteHostIP", {P{u"IPAddress", VarType::String}}, VarType::Empty,
           setter(&C::RemoteHostIP, asText));
  b.Method(u"Connection", {P{u"connectionString", VarType::String}}, VarType::Empty,
           setter(&C::Connection, asText));
  b.Method(u"TextID", {P{u"TxtID", VarType::Long}}, VarType::Empty, setter(&C::TextID, asLong));
  if constexpr (requires { &C::appDictShowText; }) {
    if (withDictionaries) {
      b.Method(u"appDictShowText", {P{u"dictObjDictShowText", VarType::Object}}, VarType::Empty,
               setter(&C::appDictShowText, asObject));
      b.Method(u"appDictWebConfig", {P{u"dictDictWebConfig", VarType::Object}}, VarType::Empty,
               setter(&C::appDictWebConfig, asObject));
    }
  }
  b.Property(
      u"LastSql", VarType::String, [](C& self) { return Variant(self.LastSql); },
      [](C& self, const Variant& v) { self.LastSql = v.ToText(); });
  b.Property(
      u"LastError", VarType::String, [](C& self) { return Variant(self.LastError); },
      [](C& self, const Variant& v) { self.LastError = v.ToText(); });
}

// The typed common members' work, shared by both classes.
namespace common {
inline void SetSysDebug(bool v) { ThreadSettings::Current().SysDebug = v; }
inline void SetOnErrorOnly(bool v) { ThreadSettings::Current().OnErrorOnly = v; }
inline void SetRemoteHostIP(const Text& v) { ThreadSettings::Current().RemoteHostIP = v; }
inline void SetConnection(const Text& v) { ThreadSettings::Current().ConnectionString = v; }
inline void SetTextID(std::int32_t v) { ThreadSettings::Current().TextID = v; }
}  // namespace common

}  // namespace vexlan256
