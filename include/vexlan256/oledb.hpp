// Class `OleDB`: the SQL Server connection string built from its parts.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class OleDB : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  //   sServerName  the server (S below).
  //   sUserID      the login (U).
  //   sPassword    the password (P); with `bEncrypt` true it arrives scrambled by the
  //                string cipher and is written back decoded.
  //   sDatabase    the database (D).
  //   bEncrypt     whether `sPassword` is scrambled.
  // Returns "Driver=SQL Server;server=S;uid=U;pwd=P;database=D;". A value holding ';',
  // '{' or '}' is written in ODBC braces.
  Variant fAssembleString(Text& sServerName, Text& sUserID, Text& sPassword, Text& sDatabase,
                          bool& bEncrypt);
};

}  // namespace vexlan256
