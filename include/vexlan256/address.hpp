// Class `address`: contact forms, contact records and name formats.
#pragma once

#include <cstdint>
#include <memory>

#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {

// ---- argument structs of the long members (forms) ----
// (declared by the form builders; see "Contact forms" below)

// ---- argument structs of the long members (records) ----
// (declared by the record members; see "Contact records" below)

class address : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // ---- Common members: they set the thread's shared settings ----
  void SysDebug(bool& bDebug);
  void OnErrorOnly(bool& bErrOnly);
  void RemoteHostIP(Text& IPAddress);
  void Connection(Text& connectionString);
  void TextID(std::int32_t& TxtID);
  void appDictShowText(ObjectRef& dictObjDictShowText);
  void appDictWebConfig(ObjectRef& dictDictWebConfig);

  // The statement the last data method built, and its failure text or trace.
  Text LastSql;
  Text LastError;

  // ---- Contact records: people, organisations, contacts, addresses, telephones ----

  // ---- Contact forms ----

  // True until the object first writes the postcode-lookup script include.
  bool IncludePafScript = true;

  // ---- Name formats ----
};

}  // namespace vexlan256
