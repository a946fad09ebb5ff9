// A record of every SQL text sent to a database, for checking the SQL Server dialect
// from outside: with VEXLAN256_SQL_LOG=PATH each text the adapters receive is appended
// to PATH as one JSON line {"sql": "..."} (a stored-procedure call as {"call": "name"}).
// Off, and costing one test of a flag, when the variable is unset.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256::db {

void RecordSql(TextView sql);
void RecordCall(TextView procedure);

// A record of the engine's query plans, for checking that no statement reads a whole
// table: with VEXLAN256_PLAN_LOG=PATH each statement the embedded engine prepares is
// appended to PATH with its plan, as one JSON line {"sql": "...", "plan": ["...", ...]}.
bool RecordingPlans();
void RecordPlan(std::string_view sql, const std::vector<std::string>& plan);

// Also hands each SQL text to `observer` on the calling thread (empty: none), so a
// test can see the statements a member sends.
void ObserveSql(std::function<void(TextView)> observer);

}  // namespace vexlan256::db
