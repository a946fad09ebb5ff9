// Class `OleDB`: the SQL Server connection string built from its parts.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class OleDB : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // "Driver=SQL Server;server=S;uid=U;pwd=P;database=D;". With `bEncrypt` true the
  // password is decoded with the string cipher first and written back into
  // `sPassword`. A value holding ';', '{' or '}' is written in ODBC braces.
  Variant fAssembleString(Text& sServerName, Text& sUserID, Text& sPassword, Text& sDatabase,
                          bool& bEncrypt);
};

}  // namespace vexlan256
