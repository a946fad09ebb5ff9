// Building blocks of the record statements: every caller's value reaches SQL either
// quoted through SqlQuote or as a checked number.
#pragma once

#include <cstdint>

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::records {

// 'value' with apostrophes doubled.
inline Text Quoted(TextView s) {
  Text q(1, u'\'');
  q += SqlQuote(s);
  q += u'\'';
  return q;
}

// Quoted, or `nullWord` when the text is empty.
inline Text QuotedOrNull(TextView s, TextView nullWord) {
  return s.empty() ? Text(nullWord) : Quoted(s);
}

// Decimal text of a number of 1 or more, else `nullWord`.
inline Text NumberOrNull(std::int64_t n, TextView nullWord) {
  return n >= 1 ? ToText(n) : Text(nullWord);
}

// "getdate()" in any letter case: the caller asks for the database's current time.
inline bool IsGetDate(TextView s) { return ToLowerAscii(s) == u"getdate()"; }

// The result of LookupValue or InsertAndGetId read as a number: false (no row, or a
// failed insert) and an empty text read as 0.
std::int32_t AsNumber(const Variant& v);

// The record members' report: the object's LastSql and LastError.
struct Trace {
  Text& lastSql;
  Text& lastError;
};

}  // namespace vexlan256::records
