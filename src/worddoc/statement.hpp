// Development statements: a document opened on a Word template, its bookmarks filled
// from the database, and an individual's programme written as period and course tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/docx/docx.hpp"
#include "vexlan256/text.hpp"

namespace vexlan256::worddoc {

// The open document engine: the document made on the template and the table last
// created.
struct Session {
  std::unique_ptr<platform::docx::Document> document;
  std::optional<platform::docx::TableRef> table;
};

// A new document on a .dotx or .docx template.
std::unique_ptr<Session> OpenTemplate(TextView templateName);

// Sets a bookmark's text; false (and nothing changes) when there is no such bookmark.
// Raises 91 without an open document.
bool FillBookmark(Session* session, TextView name, TextView value);

// The postal address of a location: building number, building name and first line on
// one line, each later part after `delimiter`; the empty text without a location row.
Text PostalAddress(const Text& connectionString, std::int32_t locationRef, TextView delimiter);

// Fills the bookmarks named by the columns of the statement's first row; columns whose
// name holds "Address" carry a location key and give its postal address.
void FillBookmarksFromSql(Session* session, TextView sql, const Text& connectionString);

// Writes the programme's statement at the bookmark "CPDStatement"; false when the
// document has no such bookmark. A negative table format is set to 0 first.
bool WriteStatement(Session* session, const Text& connectionString, std::int32_t indProgrammeRef,
                    std::int16_t& tableFormat);

// One course table at the selection: the heading row and a row for each course line.
void WriteCourseTable(Session* session, TextView courseText, std::int16_t& tableFormat);

// Protects the document with Word's protection type number.
void Protect(Session* session, std::uint8_t type);

// Saves the document to `path` (atomically).
void Save(Session* session, TextView path);

}  // namespace vexlan256::worddoc
