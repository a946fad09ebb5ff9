#include "reports/procedures.hpp"

#include "data_access/data_access.hpp"

namespace vexlan256::reports {

namespace {
thread_local std::uint64_t calls = 0;
thread_local CallObserver observer;
}  // namespace

std::shared_ptr<db::Connection> OpenConnection() {
  return vexlan256::OpenConnection(GetConnectionString());
}

Procedure::Procedure(std::shared_ptr<db::Connection> connection, Text name)
    : command_(std::move(connection), std::move(name)) {}

Procedure& Procedure::ReturnValue(Text name) {
  command_.Append(
      {std::move(name), db::ParamType::Integer, db::ParamDirection::ReturnValue, Variant()});
  return *this;
}
Procedure& Procedure::Integer(Text name, std::int32_t value) {
  command_.Append({std::move(name), db::ParamType::Integer, db::ParamDirection::Input, value});
  return *this;
}
Procedure& Procedure::Text255(Text name, Text value) {
  command_.Append(
      {std::move(name), db::ParamType::Text, db::ParamDirection::Input, std::move(value)});
  return *this;
}
Procedure& Procedure::Truth(Text name, bool value) {
  command_.Append({std::move(name), db::ParamType::Boolean, db::ParamDirection::Input, value});
  return *this;
}

std::unique_ptr<db::RowSet> Procedure::Execute() {
  ++calls;
  if (observer) observer(command_.procedure(), command_.params());
  return command_.Execute();
}

std::uint64_t ProcedureCalls() { return calls; }
void SetCallObserver(CallObserver o) { observer = std::move(o); }

Text TextColumn(const db::RowSet& rows, TextView name) { return rows.Field(name).ToText(); }
std::int16_t Int16Column(const db::RowSet& rows, TextView name) {
  return rows.Field(name).ToInteger();
}
std::int32_t Int32Column(const db::RowSet& rows, TextView name) {
  return rows.Field(name).ToLong();
}
bool TruthColumn(const db::RowSet& rows, TextView name) { return rows.Field(name).ToBoolean(); }

}  // namespace vexlan256::reports
