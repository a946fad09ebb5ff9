// The data access procedures that carry the library's database traffic. Each call
// opens a connection with the thread's connection string and closes it again.
#pragma once

#include "vexlan256/variant.hpp"

namespace vexlan256 {

// Every apostrophe doubled; nothing else changes.
Text SqlQuote(TextView s);

// Runs a statement. Failures unwind.
void ExecuteSql(TextView sql, const Text& connectionString = {});

// First field of the first row, with a space appended, as trimmed text; false when
// there is no row or the text is empty. Failures unwind.
Variant LookupValue(TextView sql, const Text& connectionString = {});

// As LookupValue, with the empty text where that gives false.
Variant LookupText(TextView sql, const Text& connectionString = {});

// Runs "SET NOCOUNT ON" CRLF sql CRLF "SELECT SCOPE_IDENTITY() as IDENT" and returns
// IDENT; false when the statement fails (only a failure to connect unwinds).
Variant InsertAndGetId(TextView sql, const Text& connectionString = {});

// The thread's remembered connection string.
Text GetConnectionString();

}  // namespace vexlan256
