// Stored-procedure calls of the report classes: one command per call, parameters
// appended in declaration order, values read from the row set by column name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/database.hpp"

namespace vexlan256::reports {

// A connection of the member's own, opened with the thread's connection string; inside
// a unit of work (data_access/data_access.hpp), the unit's connection.
std::shared_ptr<db::Connection> OpenConnection();

class Procedure {
 public:
  // `connection` may be empty: executing then fails as on a closed connection.
  Procedure(std::shared_ptr<db::Connection> connection, Text name);

  // Parameters in the procedure's declaration order; the return value first.
  Procedure& ReturnValue(Text name);
  Procedure& Integer(Text name, std::int32_t value);  // 32-bit integer
  Procedure& Text255(Text name, Text value);          // variable-length text of size 255
  Procedure& Truth(Text name, bool value);            // truth value
  std::unique_ptr<db::RowSet> Execute();              // the row set, possibly empty
  Variant Value(TextView name) const { return command_.Value(name); }

 private:
  db::Command command_;
};

// Procedure calls made on this thread so far (the benchmarks and tests count them).
std::uint64_t ProcedureCalls();

// Sees every call on this thread just before it runs, with its parameters (tests check
// the wire format with it); an empty function stops it.
using CallObserver = std::function<void(const Text& procedure, const std::vector<db::Parameter>&)>;
void SetCallObserver(CallObserver observer);

// Columns of the current row as the typed fields that receive them; a NULL fails as
// the conversion does (94), a number outside the type's range with 6.
Text TextColumn(const db::RowSet& rows, TextView name);
std::int16_t Int16Column(const db::RowSet& rows, TextView name);
std::int32_t Int32Column(const db::RowSet& rows, TextView name);
bool TruthColumn(const db::RowSet& rows, TextView name);

}  // namespace vexlan256::reports
