// Class `WordDoc`: documents from Word templates, with bookmarks filled from the
// database and an individual's development statement written into them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vexlan256/object.hpp"
#include "vexlan256/worddoc_args.hpp"

namespace vexlan256 {

class WordDoc : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  Text DNSConnectionString;          // connection string of every database access of the object
  std::int32_t IndProgrammeRef = 0;  // the statement is written only when greater than 0
  std::int16_t WordTableFormat = 0;  // table format of the course tables; below 0 set to 0
  Text ErrNo;    // number of the last failure caught by GenerateCPDDocument or a save, as text
  Text ErrDesc;  // its description

  // Registers a statement whose first row fills the bookmarks named by its columns
  // (trimmed values; a column whose name holds "Address" is a location_ref filled with
  // its postal address, CRLF-separated); raises 9 when eleven are registered.
  void AddSqlBookMark(Text& sqlStatement);
  // Opens the template, fills its bookmarks, writes the statement (at bookmark
  // CPDStatement; false without it), saves and closes. True when every step succeeded;
  // a raised failure sets ErrNo and ErrDesc and ends the document unsaved.
  bool GenerateCPDDocument(GenerateCPDDocumentArgs& a);
  bool GenerateCPDDocument(GenerateCPDDocumentArgs&& a) { return GenerateCPDDocument(a); }
  // Starts a document engine and opens a new document on the template.
  bool SetOptions(Text& templateName);
  // Protects (when asked), saves and closes the document; false when saving failed (the
  // failure is in ErrNo and ErrDesc, and goes to the system log). Without an open document: raises
  // 91 when protection is asked, else false.
  bool ClearOptions(ClearOptionsArgs& a);
  bool ClearOptions(ClearOptionsArgs&& a) { return ClearOptions(a); }
  // Sets a bookmark's text; false when the document has no such bookmark. Raises 91
  // without an open document.
  bool AddBookmarkField(Text& bookName, Text& bookValue);
  // The postal address of a location (building number and name before address line 1,
  // empty and null parts left out), lines joined by AddressDeliminator; empty text when
  // there is no such location. A non-empty connectionString replaces DNSConnectionString.
  Variant ReturnAddress(ReturnAddressArgs& a);
  Variant ReturnAddress(ReturnAddressArgs&& a) { return ReturnAddress(a); }

 private:
  void RunSqlBookmarks();
  void FillBookmarksFromSql(const Text& sql, const Text& connectionString);
  bool BuildStatement();
  void WriteCourseTable(const Text& courseText);

  std::array<Text, 11> statements_;  // registered by AddSqlBookMark, in order
  std::int16_t statementCount_ = 0;
  // The open document engine session (application, document, last table), between
  // SetOptions and ClearOptions; defined by the document engine.
  struct Engine;
  std::shared_ptr<Engine> engine_;
};

}  // namespace vexlan256
