// The document engine behind WordDoc: a WordprocessingML package (.docx or .dotx)
// held in memory, with bookmarks, a selection over paragraphs, tables, table formats,
// protection and an atomic save. Malformed packages raise Error; nothing here crashes
// on bad input.
//
// The selection model. The selection is a run of consecutive paragraphs of one story
// (the body or a table cell), from `first` to `last`, with the insertion point at the
// end of `last`; after ConvertToTable it is the table that was made (or joined).
// - SelectBookmark: the paragraph that holds the bookmark's start.
// - InsertParagraphBefore: an empty paragraph goes before the selection (before the
//   table when a table is selected) and the selection grows over it.
// - MoveDown (one line = one paragraph): the insertion point goes to the paragraph
//   after the selection. When there is none, or a table follows, a new empty
//   paragraph is put there.
// - EndOf (a line): the selection collapses to the end of its last paragraph.
// - InsertAfter: text is appended at the end of the last paragraph in the formatting
//   of its last run; a CR LF (or a lone CR or LF) starts a new paragraph. The
//   selection grows over the text; a paragraph left empty by a final line end is not
//   selected, as a paragraph mark closes the text before it.
// - ConvertToTable: each selected paragraph becomes a row, cut into cells at each
//   separator; rows shorter than the longest get empty cells. A table directly before
//   or after the new one is joined with it (its rows keep their own cell counts) and
//   the joined table is returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vexlan256/text.hpp"

namespace vexlan256::platform::docx {

// Limits of what a template may hold; a package beyond them is refused.
struct Limits {
  std::uint64_t maxPackageBytes = 64ull << 20;  // the file itself
  std::uint64_t maxPartBytes = 64ull << 20;     // one part, unpacked
  std::uint64_t maxTotalBytes = 256ull << 20;   // all parts, unpacked
  std::uint64_t maxEntries = 4096;
  std::uint64_t maxRatio = 200;  // unpacked / packed size of a part beyond 1 MiB
  int maxXmlDepth = 256;         // nesting of elements in a part that is parsed
};

// Options of the Apply... flags of a table format.
struct TableFormatFlags {
  bool borders = true;
  bool shading = true;
  bool font = true;
  bool color = true;
  bool headingRows = true;
  bool lastRow = true;
  bool firstColumn = true;
  bool lastColumn = true;
  bool autoFit = true;
};

// Highest table format number (Word's table AutoFormat numbers 0 to 42).
inline constexpr int kLastTableFormat = 42;

// A table of the document, valid while the document lives.
struct TableRef {
  int index = -1;
};

class Document {
 public:
  // A new document on a template: the package is read whole into memory and checked.
  // Raises 52 for a name holding a NUL, 53 for a missing file, 75 for one that cannot
  // be read, and the library's engine error for a package that is not a word-processing
  // document.
  static std::unique_ptr<Document> Open(const std::string& path, const Limits& limits = {});
  // The same from bytes (the fuzz target and tests).
  static std::unique_ptr<Document> FromBytes(std::string bytes, const Limits& limits = {});
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Bookmark names compare without regard to letter case, as Word's do.
  bool BookmarkExists(TextView name) const;
  // The bookmark's content becomes `value` in the formatting of its first run; a
  // CR LF (or CR, or LF) becomes a line break. The bookmark then encloses the value.
  // Raises 5941 when there is no such bookmark.
  void SetBookmarkText(TextView name, TextView value);
  // The bookmark's text (its runs' text, line breaks as CR LF, paragraphs as CR).
  Text BookmarkText(TextView name) const;
  void SelectBookmark(TextView name);

  void InsertParagraphBefore();
  void MoveDown();
  void EndOf();
  void InsertAfter(TextView text);
  TableRef ConvertToTable(TextView separator);

  void AutoFitContent(TableRef table);
  // Applies table format `format` (0 to kLastTableFormat; else raises 5).
  void AutoFormat(TableRef table, int format, const TableFormatFlags& flags);
  // Cells counted from 1; raises 5941 for a cell that does not exist.
  void SetCellBold(TableRef table, int row, int column, bool bold);

  // Word's protection types: 0 tracked changes, 1 comments, 2 form fields, 3 read
  // only; other values raise 5.
  void Protect(int type);

  // The package as saved: a document (not a template) in .docx format.
  std::string SaveToBytes();
  // Writes the package to `path` through a temporary file in the same folder, flushed
  // and renamed over the target, so a failure leaves `path` as it was. Raises 52 for a
  // name holding a NUL, 76 for a missing folder, 70 when the folder or file cannot be
  // written, 75 otherwise.
  void SaveAs(const std::string& path);

  // The body's text as LibreOffice would print it (for tests): paragraphs and rows on
  // lines, cells separated by tabs.
  Text BodyText() const;
  // A part's bytes as they stand (the main and settings parts serialized), for tests;
  // raises 5941 for a part the package does not hold.
  std::string PartXml(const std::string& name) const;

  struct Impl;  // defined inside the engine

 private:
  Document();
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexlan256::platform::docx
