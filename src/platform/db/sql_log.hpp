// A record of every SQL text sent to a database, for checking the SQL Server dialect
// from outside: with VEXLAN256_SQL_LOG=PATH each text the adapters receive is appended
// to PATH as one JSON line {"sql": "..."} (a stored-procedure call as {"call": "name"}).
// Off, and costing one test of a flag, when the variable is unset.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::db {

void RecordSql(TextView sql);
void RecordCall(TextView procedure);

}  // namespace vexlan256::db
