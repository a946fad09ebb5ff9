// SQL Server's functions for the embedded engine (getdate, SCOPE_IDENTITY, +, convert, ...).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vexlan256::db::sqlite {

// The identity of the last row inserted in the running batch or procedure.
struct ScopeState {
  std::optional<sqlite3_int64> identity;
};

void RegisterFunctions(sqlite3* db, ScopeState* scope);

// Dates are stored as 'yyyy-mm-dd hh:nn:ss.fff' (23 characters).
bool IsStoredDate(const unsigned char* s, int n);
double StoredDateSerial(const char* s);  // as a date serial (days since 1899-12-30)
std::string SerialToStored(double serial);
// A date text in one of the forms SQL Server reads, into the stored form.
enum class DateRead : std::uint8_t { Ok, NotADate, OutOfRange };
DateRead ReadSqlDate(const std::string& in, std::string& out);
bool ParseSqlDate(const std::string& in, std::string& out);
// SQL Server's error for a text that ReadSqlDate refused: 241 (no date) or 242 (out of range).
struct DateReadError {
  std::int32_t number;
  const char* message;
};
DateReadError ErrorOf(DateRead refused);
// Days since 1900-01-01 (SQL Server's number for a date), into the stored form.
DateRead DaysToStored(double days, std::string& out);

}  // namespace vexlan256::db::sqlite
