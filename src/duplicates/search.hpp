// Duplicate search: one statement that joins the tables of the given columns to
// `member`, with an equality condition per column, and what it finds.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "vexlan256/variant.hpp"

namespace vexlan256::duplicates {

// Lower-case "table.column" -> value to match, in the order the keys were added.
using ColumnList = std::vector<std::pair<Text, Text>>;

// Adds `key` (lower-cased) -> `value`. A key that is not two plain names joined by "."
// raises 5; a key already there raises 457; the list is then unchanged.
void AddColumn(ColumnList& columns, const Text& key, const Text& value);

// The value as an SQL literal for the column's type (looked up in the schema over
// `connectionString`, which becomes the thread's), or nothing for an unknown type.
// A value that is not a number for a numeric column raises 13.
std::optional<Text> FormatSearchValue(const Text& key, const Text& value,
                                      const Text& connectionString);

// The search statement; one type lookup per column.
Text BuildSearchSql(const ColumnList& columns, const Text& connectionString);

// "0" for no matching member, its member_ref for one, "-1" for several.
Text Search(const ColumnList& columns, const Text& connectionString);

}  // namespace vexlan256::duplicates
