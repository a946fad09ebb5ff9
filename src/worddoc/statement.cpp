/*
 * Turns database rows into text and tables of a Word document held in a Session. WriteStatement is
 * the main path: it fills the programme's bookmarks through FillBookmarksFromSql, which calls
 * PostalAddress for location keys, then reads the course rows and writes a heading table per
 * period followed by its course table from WriteCourseTable. The tables are written at the
 * document's current selection, so the order of the move, insert and convert calls decides where
 * text lands. OpenTemplate comes first, because the document calls raise ObjectNotSet without an
 * open document. Queries run through Rows, which opens a connection for each.
 */
#include "worddoc/statement.hpp"

#include "platform/db/database.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::worddoc {

namespace {

// A row set on its own connection, both closed however the reading ends.
class Rows {
 public:
  // When opening the row set throws, the object was never constructed and its destructor will not
  // run, so the handler closes the connection itself.
  Rows(const Text& connectionString, TextView sql) : connection_(db::Open(connectionString)) {
    try {
      rows_ = connection_->Open(sql);
    } catch (...) {
      CloseQuietly();
      throw;
    }
  }
  ~Rows() { CloseQuietly(); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  db::RowSet* operator->() { return rows_.get(); }

 private:
  // The row set is closed before the connection it was opened on. Must not throw, because the
  // destructor may run while another exception is unwinding.
  void CloseQuietly() noexcept {
    try {
      if (rows_) rows_->Close();
      if (connection_) connection_->Close();
    } catch (...) {
      // Closing after a failure must not hide the failure itself.
    }
    rows_.reset();
    connection_.reset();
  }
  std::shared_ptr<db::Connection> connection_;
  std::unique_ptr<db::RowSet> rows_;
};

// A null session and a session without a document raise the same error, so callers can use the
// returned document without a further check.
Session& Require(Session* session) {
  if (!session || !session->document) Raise(err::ObjectNotSet);
  return *session;
}

// Removes U+0020 only; tabs, line breaks and trailing blanks stay.
Text LeftTrim(TextView s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  return Text(s.substr(i));
}

// The column aliases are the bookmark names that FillBookmarksFromSql fills, so renaming one
// detaches it from the template. None holds "Address", which would make its value a location key.
// The text ends in "= " for the programme's number to follow.
constexpr char16_t kProgrammeSql[] =
    u"SELECT ip.value AS programmeValue, convert(varchar, ip.start_date, 106) AS programmeStart, "
    u"convert(varchar, ip.end_date, 106) AS programmeEnd, ips.lookup_full_desc AS "
    u"programmeStatus, cgl.lookup_full_desc AS programmeGrade, cp.description AS programmeName, "
    u"cpu.lookup_full_desc AS programmeUnit FROM cpd_programme cp, ind_programme ip LEFT JOIN "
    u"lookup ips ON ip.status = ips.lookup_ref LEFT JOIN cpd_grade cg ON ip.grade_ref = "
    u"cg.grade_ref LEFT JOIN lookup cgl ON cg.grade_lookup_ref = cgl.lookup_ref, lookup cpu WHERE "
    u"cp.programme_ref = ip.programme_ref AND cpu.lookup_ref = cp.unit AND ip.ind_prog_ref = ";

// WriteStatement reads these columns by alias. The join to ind_cpd is an inner one, so a period
// without courses yields no row, while the left joins keep a course that has no source or object
// and give it an empty obj_desc. A course with several sources yields a row for each.
constexpr char16_t kCoursesSql[] =
    u"SELECT cp.period_ref AS periodRef, cp.description AS periodDesc, ip.value AS periodValue, "
    u"convert(varchar, ip.start_date, 106) AS periodStart, convert(varchar, ip.end_date, 106) AS "
    u"periodEnd, cgl.lookup_full_desc AS periodGrade, cc.description AS courseDesc, ic.value AS "
    u"courseValue, ic.detail AS courseDescription, isNull(co.description, '') AS obj_desc, "
    u"convert(varchar, ic.start_date, 106) AS courseStart, convert(varchar, ic.end_date, 106) AS "
    u"courseEnd FROM ind_period ip  LEFT JOIN cpd_grade cg ON ip.grade_ref = cg.grade_ref LEFT "
    u"JOIN lookup cgl ON cg.grade_lookup_ref = cgl.lookup_ref, cpd_period cp, ind_cpd ic LEFT "
    u"JOIN cpd_source cs ON cs.ind_cpd_ref = ic.ind_CPD_ref LEFT JOIN cpd_object co ON "
    u"co.object_ref = cs.object_ref, cpd_course cc WHERE cp.period_ref = ip.period_ref AND "
    u"cc.course_ref = ic.course_ref AND ip.ind_period_ref = ic.ind_period_ref AND "
    u"ip.ind_prog_ref = ";

// Period dates come before course dates because WriteStatement finds a new period by comparing a
// row with the one before it.
constexpr char16_t kCoursesOrder[] =
    u" ORDER BY ip.start_date asc, ip.end_date asc, ic.start_date asc, ic.end_date asc";

constexpr char16_t kSeparator[] = u"|";

// The format the course and period tables leave out (ApplyLastRow, ApplyFirstColumn,
// ApplyLastColumn false) and the period table's defaults (every flag true).
constexpr platform::docx::TableFormatFlags kCourseFlags{
    .lastRow = false, .firstColumn = false, .lastColumn = false};
constexpr platform::docx::TableFormatFlags kDefaultFlags{};

}  // namespace

std::unique_ptr<Session> OpenTemplate(TextView templateName) {
  auto s = std::make_unique<Session>();
  s->document = platform::docx::Document::Open(ToUtf8(templateName));
  return s;
}

bool FillBookmark(Session* session, TextView name, TextView value) {
  Session& s = Require(session);
  if (!s.document->BookmarkExists(name)) return false;
  s.document->SetBookmarkText(name, value);
  return true;
}

// Joins number, name and first line with blanks and ends the later parts with the delimiter. With
// ", " as delimiter, "12", "Mill House", "High Street" and town "Leeds" grow to "12 Mill House
// High Street, Leeds, " and lose the last delimiter at the end.
Text PostalAddress(const Text& connectionString, std::int32_t locationRef, TextView delimiter) {
  Rows rows(connectionString,
            u"SELECT display_name, building_number, building_name, address1, address2, address3, "
            u"town, county, postcode, country "
            u"FROM location l "
            u"WHERE l.location_ref = " +
                ToText(locationRef));
  if (rows->Eof()) return {};
  Text a;
  // Answers false for Null and for a column of blanks, so an absent part leaves neither a blank
  // nor a delimiter behind.
  auto value = [&](const char16_t* column, Text& out) {
    Variant v = rows->Field(TextView(column));
    if (v.IsNull()) return false;
    out = LeftTrim(v.ToTextOrEmpty());
    return !out.empty();
  };
  Text v;
  if (value(u"building_number", v)) a = v;
  if (value(u"building_name", v)) a += u" " + v;
  if (value(u"address1", v)) a += u" " + v + Text(delimiter);
  for (const char16_t* column :
       {u"address2", u"address3", u"town", u"county", u"postcode", u"country"})
    if (value(column, v)) a += v + Text(delimiter);
  // Without a building number the text starts with the blank put before the name or first line.
  a = LeftTrim(a);
  // An address of building number and name alone has no delimiter to cut. The length test keeps
  // the subtraction from wrapping below zero.
  if (!delimiter.empty() && a.size() >= delimiter.size() &&
      TextView(a).substr(a.size() - delimiter.size()) == delimiter)
    a.resize(a.size() - delimiter.size());
  return a;
}

void FillBookmarksFromSql(Session* session, TextView sql, const Text& connectionString) {
  Rows rows(connectionString, sql);
  // An empty result leaves the bookmarks as they are and returns before the session is looked at.
  if (rows->Eof()) return;
  for (int i = 0; i < rows->FieldCount(); ++i) {
    Text name = rows->FieldName(i);
    Variant field = rows->Field(i);
    Text value;
    // The match is case-sensitive and may fall anywhere in the column name.
    if (name.find(u"Address") != Text::npos) {
      // A location key: Null or a text that is not a whole number fails the filling.
      if (field.IsNull()) Raise(err::InvalidUseOfNull);
      std::int32_t location = Variant(Trim(field.ToText())).ToLong();
      // Runs on a second connection while this row set is still open.
      value = PostalAddress(connectionString, location, u"\r\n");
    } else {
      value = Trim(field.ToTextOrEmpty());
    }
    // The answer is ignored, so a column without a bookmark is passed over. An address column has
    // been looked up by then, so its bad key fails even when the document lacks the bookmark.
    FillBookmark(session, name, value);
  }
}

void WriteCourseTable(Session* session, TextView courseText, std::int16_t& tableFormat) {
  Session& s = Require(session);
  auto& doc = *s.document;
  doc.MoveDown();
  doc.InsertParagraphBefore();
  doc.MoveDown();
  doc.EndOf();
  // The column order here must match the order in which WriteStatement joins a course line.
  doc.InsertAfter(u"Name|Value|Start|End|Description\r\n" + Text(courseText));
  s.table = doc.ConvertToTable(kSeparator);
  // Changes the caller's variable, so later tables and the caller see 0 as well.
  if (tableFormat < 0) tableFormat = 0;
  doc.AutoFormat(*s.table, tableFormat, kCourseFlags);
  doc.MoveDown();
  doc.EndOf();
}

bool WriteStatement(Session* session, const Text& connectionString, std::int32_t indProgrammeRef,
                    std::int16_t& tableFormat) {
  Session& s = Require(session);
  auto& doc = *s.document;
  // Tested before any query or filling, so a document without the bookmark stays unchanged.
  if (!doc.BookmarkExists(u"CPDStatement")) return false;
  FillBookmarksFromSql(session, kProgrammeSql + ToText(indProgrammeRef), connectionString);

  Rows rows(connectionString, kCoursesSql + ToText(indProgrammeRef) + kCoursesOrder);
  doc.SelectBookmark(u"CPDStatement");
  std::int16_t lastPeriod = 0;
  // Course lines of the current period, held back until the period ends. For rows of periods 5, 5,
  // 7 the first writes heading 5, the third writes the table of 5 and then heading 7, and the call
  // after the loop writes the table of 7.
  Text courses;
  for (; !rows->Eof(); rows->MoveNext()) {
    Variant periodRef = rows->Field(u"periodRef");
    auto text = [&](const char16_t* column) {
      return rows->Field(TextView(column)).ToTextOrEmpty();
    };
    // Null compares as unknown: no new period, and the conversion below fails with 94.
    if (!periodRef.IsNull() && periodRef.ToDouble() != lastPeriod) {
      // Must come before the new heading, or the courses would land under the wrong period. At the
      // first period there is nothing to write yet.
      if (!courses.empty()) WriteCourseTable(session, courses, tableFormat);
      doc.InsertParagraphBefore();
      doc.MoveDown();
      doc.EndOf();
      doc.InsertAfter(u"Period Name:|" + text(u"periodDesc"));
      doc.ConvertToTable(kSeparator);
      doc.MoveDown();
      doc.EndOf();
      doc.InsertAfter(u"Start:|" + text(u"periodStart") + u"|End:|" + text(u"periodEnd"));
      doc.ConvertToTable(kSeparator);
      doc.MoveDown();
      doc.EndOf();
      doc.InsertAfter(u"Value:|" + text(u"periodValue") + u"|Grade:|" + text(u"periodGrade"));
      s.table = doc.ConvertToTable(kSeparator);
      doc.AutoFitContent(*s.table);
      // Period tables take format 0 whatever format the caller chose for the course tables.
      doc.AutoFormat(*s.table, 0, kDefaultFlags);
      // The label cells: Period Name in row 1, Start and End in row 2, Value and Grade in row 3.
      // The row numbers count the three conversions above as one table.
      for (auto [row, column] : {std::pair{1, 1}, {2, 1}, {2, 3}, {3, 1}, {3, 3}})
        doc.SetCellBold(*s.table, row, column, true);
      courses.clear();
    }
    // An objective "Safety" and a course "First Aid" give "Safety - First Aid"; without an
    // objective the course name stands alone.
    Text objective = text(u"obj_desc");
    if (!objective.empty()) objective += u" - ";
    lastPeriod = periodRef.ToInteger();
    courses += objective + text(u"courseDesc") + u"|" + text(u"courseValue") + u"|" +
               text(u"courseStart") + u"|" + text(u"courseEnd") + u"|" +
               text(u"courseDescription") + u"\r\n";
  }
  // The last period has no successor to trigger its table. Without any course row this writes a
  // table of the heading row alone.
  WriteCourseTable(session, courses, tableFormat);
  s.table.reset();
  return true;
}

void Protect(Session* session, std::uint8_t type) { Require(session).document->Protect(type); }

void Save(Session* session, TextView path) { Require(session).document->SaveAs(ToUtf8(path)); }

}  // namespace vexlan256::worddoc
