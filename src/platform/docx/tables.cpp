// The engine's tables: a selection converted to a table, fitted to its content, and
// given one of the table formats.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/docx/internal.hpp"
#include "platform/docx/xml_nodes.hpp"

namespace vexlan256::platform::docx {

// ---------------------------------------------------------------------------------
// Tables

namespace {

// Turns the selected paragraphs into a table, sizes its columns and applies numbered formats by
// editing the main part's XML tree in place. ConvertToTable stores the table in the document's
// list and returns its index as a TableRef, which the other operations resolve through TableOf.
// Conversion first gives equal column widths; AutoFitContent later derives widths from the text,
// and both write them through Regrid. AutoFormat picks an entry of kLooks and applies the borders,
// fills and fonts that the flags ask for, then fits the table on request.
constexpr int kDefaultTextWidth = 9026;  // A4 with one-inch margins, in twips

// Page width less both side margins: an A4 page of 11906 with margins of 1440 gives 9026. Without
// a page size the result is negative and, like a width outside 720 to 31680, falls back to the
// default.
int TextWidth(xml_node body) {
  xml_node sect = body.child("w:sectPr");
  int page = sect.child("w:pgSz").attribute("w:w").as_int(0);
  int left = sect.child("w:pgMar").attribute("w:left").as_int(1440);
  int right = sect.child("w:pgMar").attribute("w:right").as_int(1440);
  int w = page - left - right;
  return w >= 720 && w <= 31680 ? w : kDefaultTextWidth;
}

// Returns the direct rows as a snapshot of handles, so rows of a table nested in a cell are not
// included.
std::vector<xml_node> Rows(xml_node tbl) {
  std::vector<xml_node> rows;
  for (xml_node r : tbl.children("w:tr")) rows.push_back(r);
  return rows;
}
std::vector<xml_node> Cells(xml_node tr) {
  std::vector<xml_node> cells;
  for (xml_node c : tr.children("w:tc")) cells.push_back(c);
  return cells;
}

// The width a table may take: the page's text width, or inside a cell the cell's width
// less Word's default cell margins (a cell without a width in twips gets its share of
// the row).
int RoomFor(xml_node tbl, xml_node body) {
  // Only a cell as direct parent limits the room; otherwise the page decides.
  xml_node tc = tbl.parent();
  if (!Is(tc, "w:tc")) return TextWidth(body);
  constexpr int kCellMargins = 2 * 108, kNarrowest = 720, kWidest = 31680;
  xml_node w = tc.child("w:tcPr").child("w:tcW");
  // A cell of 3000 twips leaves 3000 - 216 = 2784. Without a twips width, the enclosing table's
  // room is divided by the cells in the row, so three cells on a 9026 page get 3008 each and leave
  // 2792. The recursion climbs one table per step and ends at the page.
  long width = std::strcmp(w.attribute("w:type").value(), "dxa") == 0
                   ? w.attribute("w:w").as_int(0)
                   : RoomFor(tc.parent().parent(), body) /
                         std::max<int>(1, static_cast<int>(Cells(tc.parent()).size()));
  // The lower bound keeps very narrow cells, or a width read as 0, from giving a negative room.
  return static_cast<int>(std::clamp<long>(width - kCellMargins, kNarrowest, kWidest));
}

// Sets one side of a border group, overwriting what it had. The size is in eighths of a point, so
// 4 is half a point and 12 a point and a half.
void SetBorder(xml_node borders, const char* side, const char* val, int size, const char* color) {
  xml_node b = Child(borders, side, kBorderOrder);
  SetAttr(b, "w:val", val);
  SetAttr(b, "w:sz", std::to_string(size).c_str());
  SetAttr(b, "w:space", "0");
  SetAttr(b, "w:color", color);
}

// Column grid and cell spans for rows of different lengths: each row spreads its cells
// over the table's width; widths are equal until the table is fitted.
void Regrid(xml_node tbl, const std::vector<int>& widths) {
  auto rows = Rows(tbl);
  int cols = static_cast<int>(widths.size());
  xml_node grid = tbl.child("w:tblGrid");
  // The grid has to stand between the table's properties and its rows.
  if (!grid) grid = tbl.insert_child_after("w:tblGrid", tbl.child("w:tblPr"));
  while (grid.first_child()) grid.remove_child(grid.first_child());
  for (int w : widths) grid.append_child("w:gridCol").append_attribute("w:w") = w;
  for (xml_node tr : rows) {
    auto cells = Cells(tr);
    int n = static_cast<int>(cells.size());
    if (n == 0) continue;
    // With 5 columns and a row of 2 cells, base is 2: the first cell spans 2 columns and the last
    // takes the remaining 3. The last cell absorbs the remainder so that the row fills the grid.
    int base = std::max(1, cols / n);
    int col = 0;
    for (int i = 0; i < n; ++i) {
      int span = i + 1 == n ? std::max(1, cols - col) : base;
      xml_node tcPr = Props(cells[i], "w:tcPr");
      int width = 0;
      // A spanning cell is as wide as its columns together: with widths 1000, 2000 and 3000, a row
      // of two cells gets 1000 and 5000.
      for (int k = col; k < col + span && k < cols; ++k) width += widths[k];
      xml_node tcW = Child(tcPr, "w:tcW", kTcPrOrder);
      SetAttr(tcW, "w:w", std::to_string(width).c_str());
      SetAttr(tcW, "w:type", "dxa");
      if (span > 1)
        SetAttr(Child(tcPr, "w:gridSpan", kTcPrOrder), "w:val", std::to_string(span).c_str());
      else
        tcPr.remove_child("w:gridSpan");
      col += span;
    }
  }
}

// The largest number of cells in a row, counting cells and not their spans. It starts at 1, so a
// table without cells can still be used as a divisor.
int ColumnCount(xml_node tbl) {
  int cols = 1;
  for (xml_node tr : tbl.children("w:tr"))
    cols = std::max(cols, static_cast<int>(std::distance(tr.children("w:tc").begin(),
                                                         tr.children("w:tc").end())));
  return cols;
}

void RegridEven(xml_node tbl, int textWidth) {
  int cols = ColumnCount(tbl);
  // Integer division drops the remainder: 9026 over 4 columns gives 2256 each, 9024 in total.
  Regrid(tbl, std::vector<int>(static_cast<std::size_t>(cols), textWidth / cols));
}

// Inserts an empty table in front of the given node. The grid is left without columns and there
// are no rows yet; the caller adds rows and then has to call Regrid.
xml_node NewTable(xml_node parent, xml_node before) {
  xml_node tbl = parent.insert_child_before("w:tbl", before);
  xml_node pr = tbl.append_child("w:tblPr");
  xml_node w = Child(pr, "w:tblW", kTblPrOrder);
  SetAttr(w, "w:w", "0");
  SetAttr(w, "w:type", "auto");
  // New tables have single borders all round, as Word's converted tables do.
  xml_node borders = Child(pr, "w:tblBorders", kTblPrOrder);
  for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
    SetBorder(borders, side, "single", 4, "auto");
  xml_node look = Child(pr, "w:tblLook", kTblPrOrder);
  SetAttr(look, "w:val", "04A0");
  // Appended after the properties, so that rows added later follow the grid.
  tbl.append_child("w:tblGrid");
  return tbl;
}

}  // namespace

TableRef Document::ConvertToTable(TextView separator) {
  auto& d = *impl_;
  RequireSelection(d);
  std::vector<xml_node> paras;
  // Walks siblings from first to last. If last has another parent it is not met and the walk runs
  // to the end of the siblings; the parent check below then discards what was gathered.
  for (xml_node n = d.first; n; n = n.next_sibling()) {
    if (Is(n, "w:p")) paras.push_back(n);
    if (n == d.last) break;
  }
  if (paras.empty() || d.first.parent() != d.last.parent()) {
    // Falls back to the last block alone if it is a paragraph. A selection that is just a table
    // ends in error 4605.
    if (Is(d.last, "w:p"))
      paras = {d.last};
    else
      Raise(4605, u"This method or property is not available: no paragraphs are selected");
  }
  xml_node parent = paras.front().parent();
  // The table goes in before the first paragraph while the paragraphs are still there, because
  // they serve as patterns for the cells and are removed further down.
  xml_node tbl = NewTable(parent, paras.front());
  std::size_t maxCells = 1;
  std::vector<std::vector<Text>> rowsText;
  for (xml_node p : paras) {
    Text text;
    CollectText(p, text);
    std::vector<Text> cells;
    if (separator.empty()) {
      cells.push_back(text);
    } else {
      std::size_t start = 0;
      // Splitting "a;b;;c" at ";" gives a, b, an empty cell and c. Text that ends in the separator
      // gets a last empty cell, and text without it stays one cell.
      while (true) {
        std::size_t at = text.find(separator, start);
        cells.push_back(text.substr(start, at == Text::npos ? Text::npos : at - start));
        if (at == Text::npos) break;
        start = at + separator.size();
      }
    }
    maxCells = std::max(maxCells, cells.size());
    rowsText.push_back(std::move(cells));
  }
  xml_node sect;
  // Owns a copy of the section properties. The originals disappear with their paragraph, and a
  // handle to them would then be invalid.
  pugi::xml_document keep;
  for (std::size_t r = 0; r < paras.size(); ++r) {
    xml_node p = paras[r];
    xml_node tr = tbl.append_child("w:tr");
    // The paragraph's first run sets the font for the whole row. Without run properties there,
    // those of the paragraph mark are used.
    xml_node rPr = FirstRunProps(p);
    if (!rPr) rPr = p.child("w:pPr").child("w:rPr");
    // Pads shorter rows with empty texts, so each new row has the same number of cells.
    rowsText[r].resize(maxCells);
    for (std::size_t c = 0; c < maxCells; ++c) {
      xml_node tc = tr.append_child("w:tc");
      tc.append_child("w:tcPr");
      xml_node cp = NewParagraphLike(p, tc, {}, {});
      // List numbering would otherwise be repeated in every cell of the row.
      if (xml_node ppr = cp.child("w:pPr")) ppr.remove_child("w:numPr");
      if (c == 0) {
        // Bookmark markers of the paragraph stay with the row's first cell.
        for (xml_node m = p.first_child(); m; m = NextInOrder(m, p))
          if (Is(m, "w:bookmarkStart") || Is(m, "w:bookmarkEnd")) cp.append_copy(m);
      }
      if (!rowsText[r][c].empty()) {
        xml_node run = cp.append_child("w:r");
        if (rPr) AsRunProps(run.append_copy(rPr));
        AppendRunText(run, rowsText[r][c]);
      }
    }
    if (xml_node s = p.child("w:pPr").child("w:sectPr")) sect = keep.append_copy(s);
  }
  // Comes after the loop, which still copies formatting, bookmarks and section properties from
  // these nodes.
  for (xml_node p : paras) parent.remove_child(p);
  if (sect) {
    // A section break that ended a converted paragraph follows the table.
    xml_node after = parent.insert_child_after("w:p", tbl);
    after.append_child("w:pPr").append_copy(sect);
  }

  // A table directly before or after joins the new one; its rows keep their cells.
  if (xml_node prev = PrevBlock(tbl); Is(prev, "w:tbl")) {
    for (xml_node tr = tbl.child("w:tr"); tr;) {
      // The next row is fetched before the move; afterwards the moved row is the last one of the
      // other table and has no successor.
      xml_node next = tr.next_sibling("w:tr");
      prev.append_move(tr);
      tr = next;
    }
    for (auto& t : d.tables)
      if (t == tbl) t = prev;
    parent.remove_child(tbl);
    // The earlier table survives with its own properties, borders included, and the steps below
    // work on it.
    tbl = prev;
  }
  if (xml_node next = NextBlock(tbl); Is(next, "w:tbl")) {
    for (xml_node tr = next.child("w:tr"); tr;) {
      xml_node following = tr.next_sibling("w:tr");
      tbl.append_move(tr);
      tr = following;
    }
    // Handles given out for the absorbed table now lead to the joined one, so an existing TableRef
    // still resolves after the node is removed.
    for (auto& t : d.tables)
      if (t == next) t = tbl;
    parent.remove_child(next);
  }
  // Joined rows may differ in length, so the grid is rebuilt over the widest row. A table that had
  // been fitted before returns to equal columns here.
  RegridEven(tbl, RoomFor(tbl, d.body));
  // A table is followed by a paragraph (a cell, and Word's body, end with one).
  if (!Is(NextBlock(tbl), "w:p")) NewParagraphLike({}, parent, {}, tbl);

  // The converted paragraphs are gone, so the selection has to move to the table that replaced
  // them.
  d.first = d.last = tbl;
  // A table that was joined to one already handed out gets the same index again instead of a
  // second entry.
  auto it = std::find(d.tables.begin(), d.tables.end(), tbl);
  if (it == d.tables.end()) {
    d.tables.push_back(tbl);
    return TableRef{static_cast<int>(d.tables.size() - 1)};
  }
  return TableRef{static_cast<int>(it - d.tables.begin())};
}

namespace {
// Resolves a reference to its node and raises error 91 for an index outside the list.
xml_node TableOf(const Document::Impl& d, TableRef t) {
  if (t.index < 0 || static_cast<std::size_t>(t.index) >= d.tables.size())
    Raise(91, StandardDescription(91));
  return d.tables[static_cast<std::size_t>(t.index)];
}
}  // namespace

void Document::AutoFitContent(TableRef table) {
  auto& d = *impl_;
  xml_node tbl = TableOf(d, table);
  int cols = ColumnCount(tbl);
  // Widths as a browser fits a table: each column between its longest word and its
  // longest line (cells that fill one column each); the room beyond the words is shared
  // out in proportion when the lines do not fit the text width.
  constexpr long kCharWidth = 135, kPadding = 300, kMinWidth = 500;
  // Both start at the minimum width, so a column with empty cells still gets 500.
  std::vector<long> minW(static_cast<std::size_t>(cols), kMinWidth), maxW = minW;
  for (xml_node tr : tbl.children("w:tr")) {
    auto cells = Cells(tr);
    // A row with fewer cells has at least one that spans columns, and its text would be charged to
    // a single column.
    if (static_cast<int>(cells.size()) != cols) continue;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      Text text;
      CollectText(cells[c], text);
      long line = 0, word = 0, longestLine = 0, longestWord = 0;
      for (char16_t ch : text) {
        if (ch == u'\n') {
          line = word = 0;
        } else if (ch == u' ' || ch == u'\t') {
          ++line;
          word = 0;
        } else {
          // Blanks lengthen the line, but the maximum is taken at visible characters, so trailing
          // blanks do not count: "ab cd " has a longest line of 5 and a longest word of 2.
          longestLine = std::max(longestLine, ++line);
          longestWord = std::max(longestWord, ++word);
        }
      }
      // A longest word of 10 characters needs 10 * 135 + 300 = 1650 twips.
      minW[c] = std::max(minW[c], longestWord * kCharWidth + kPadding);
      maxW[c] = std::max(maxW[c], longestLine * kCharWidth + kPadding);
    }
  }
  long sumMin = 0, sumMax = 0;
  for (std::size_t c = 0; c < minW.size(); ++c) {
    sumMin += minW[c];
    sumMax += maxW[c];
  }
  const long avail = RoomFor(tbl, d.body);
  std::vector<int> widths(minW.size());
  for (std::size_t c = 0; c < minW.size(); ++c) {
    long w = maxW[c];
    // Three cases: if the lines fit, each column gets its longest line. If not even the words fit,
    // the word widths shrink in proportion. Otherwise the room left beyond the words is shared by
    // how much more each column wants. With minimums 500 and 1000, maximums 500 and 12000 and room
    // for 9026, the columns get 500 and 1000 + 11000 * 7526 / 11000 = 8526.
    if (sumMax > avail && sumMin >= avail)
      w = minW[c] * avail / sumMin;
    else if (sumMax > avail)
      w = minW[c] + (maxW[c] - minW[c]) * (avail - sumMin) / (sumMax - sumMin);
    widths[c] = static_cast<int>(w);
  }
  Regrid(tbl, widths);
  xml_node pr = Props(tbl, "w:tblPr");
  xml_node w = Child(pr, "w:tblW", kTblPrOrder);
  // The automatic width and layout let Word adjust the columns, with the computed widths as the
  // starting point.
  SetAttr(w, "w:w", "0");
  SetAttr(w, "w:type", "auto");
  SetAttr(Child(pr, "w:tblLayout", kTblPrOrder), "w:type", "autofit");
}

namespace {

// Which borders AutoFormat draws: Grid the outline and both inner directions, Box the outline
// alone, Horizontal the top, bottom and lines between rows, Columns the outline and the lines
// between columns, None no line at all.
enum class Lines { None, Grid, Box, Horizontal, Columns };

// A table format: its lines, their colour, the heading row's fill and font, a fill
// for every second body row.
struct Look {
  Lines lines;
  // Used when colour is wanted; without colour, the lines of a format that has any are black.
  const char* lineColor;
  const char* headFill;   // nullptr: no fill
  // Applied only together with the coloured fill, since white text without a dark fill could not
  // be read.
  const char* headColor;  // nullptr: the text colour
  bool headBold;
  bool headItalic;
  // nullptr leaves the body rows without bands.
  const char* bandFill;
};

// Word's table format numbers, grouped as Word's list shows them: 0 None, 1-3 Simple,
// 4-7 Classic, 8-10 Colorful, 11-15 Columns, 16-23 Grid, 24-31 List, 32-34 3D effects,
// 35 Contemporary, 36 Elegant, 37 Professional, 38-39 Subtle, 40-42 Web.
const Look kLooks[kLastTableFormat + 1] = {
    {Lines::None, "auto", nullptr, nullptr, false, false, nullptr},            // 0 None
    {Lines::Grid, "000000", nullptr, nullptr, true, false, nullptr},           // 1 Simple 1
    {Lines::Horizontal, "000000", nullptr, nullptr, true, false, nullptr},     // 2 Simple 2
    {Lines::Grid, "000000", "000000", "FFFFFF", true, false, nullptr},         // 3 Simple 3
    {Lines::Box, "000000", nullptr, nullptr, true, false, nullptr},            // 4 Classic 1
    {Lines::Grid, "000080", "000080", "FFFFFF", true, true, nullptr},          // 5 Classic 2
    {Lines::Grid, "000000", "C0C0C0", nullptr, true, false, nullptr},          // 6 Classic 3
    {Lines::Grid, "000080", "000080", "FFFFFF", true, false, nullptr},         // 7 Classic 4
    {Lines::Grid, "800000", "800000", "FFFFFF", true, false, "FFFFCC"},        // 8 Colorful 1
    {Lines::Grid, "000080", "000080", "FFFFFF", true, false, "CCECFF"},        // 9 Colorful 2
    {Lines::Grid, "008000", "008000", "FFFFFF", true, false, "CCFFCC"},        // 10 Colorful 3
    {Lines::Columns, "000000", "C0C0C0", nullptr, true, false, nullptr},       // 11 Columns 1
    {Lines::Columns, "808080", "808080", "FFFFFF", true, false, nullptr},      // 12 Columns 2
    {Lines::Columns, "000080", "000080", "FFFFFF", true, false, nullptr},      // 13 Columns 3
    {Lines::Columns, "008080", "008080", "FFFFFF", true, false, nullptr},      // 14 Columns 4
    {Lines::Columns, "800080", "800080", "FFFFFF", true, false, nullptr},      // 15 Columns 5
    {Lines::Grid, "000000", nullptr, nullptr, true, false, nullptr},           // 16 Grid 1
    {Lines::Grid, "000000", nullptr, nullptr, true, true, nullptr},            // 17 Grid 2
    {Lines::Grid, "000000", "C0C0C0", nullptr, true, false, nullptr},          // 18 Grid 3
    {Lines::Grid, "000000", "808080", "FFFFFF", true, false, nullptr},         // 19 Grid 4
    {Lines::Grid, "000080", "000080", "FFFFFF", true, false, nullptr},         // 20 Grid 5
    {Lines::Grid, "008080", "008080", "FFFFFF", true, false, nullptr},         // 21 Grid 6
    {Lines::Grid, "800000", "800000", "FFFFFF", true, false, nullptr},         // 22 Grid 7
    {Lines::Grid, "000000", "000000", "FFFFFF", true, false, nullptr},         // 23 Grid 8
    {Lines::Horizontal, "000000", nullptr, nullptr, true, false, "E0E0E0"},    // 24 List 1
    {Lines::Horizontal, "000000", "C0C0C0", nullptr, true, false, "F2F2F2"},   // 25 List 2
    {Lines::Horizontal, "008000", "008000", "FFFFFF", true, false, "CCFFCC"},  // 26 List 3
    {Lines::Horizontal, "000080", "000080", "FFFFFF", true, false, "CCECFF"},  // 27 List 4
    {Lines::Horizontal, "800080", "800080", "FFFFFF", true, false, "F2E6F2"},  // 28 List 5
    {Lines::Horizontal, "808000", "808000", "FFFFFF", true, false, "FFFFCC"},  // 29 List 6
    {Lines::Horizontal, "008080", "008080", "FFFFFF", true, false, "CCFFFF"},  // 30 List 7
    {Lines::Horizontal, "000000", "000000", "FFFFFF", true, false, "E0E0E0"},  // 31 List 8
    {Lines::Grid, "808080", "C0C0C0", nullptr, true, false, nullptr},          // 32 3D effects 1
    {Lines::Grid, "808080", "000080", "FFFFFF", true, false, nullptr},         // 33 3D effects 2
    {Lines::Grid, "808080", "808080", "FFFFFF", true, false, nullptr},         // 34 3D effects 3
    {Lines::Horizontal, "000000", "000000", "FFFFFF", true, false, nullptr},   // 35 Contemporary
    {Lines::Box, "000000", nullptr, nullptr, true, true, nullptr},             // 36 Elegant
    {Lines::Grid, "000000", "000000", "FFFFFF", true, false, nullptr},         // 37 Professional
    {Lines::Horizontal, "808080", nullptr, nullptr, true, false, "F2F2F2"},    // 38 Subtle 1
    {Lines::Box, "808080", "E0E0E0", nullptr, true, false, nullptr},           // 39 Subtle 2
    {Lines::Grid, "000000", nullptr, nullptr, true, false, nullptr},           // 40 Web 1
    {Lines::Grid, "808080", "C0C0C0", nullptr, true, false, nullptr},          // 41 Web 2
    {Lines::Grid, "000080", "000080", "FFFFFF", true, false, nullptr},         // 42 Web 3
};

// Without colour a fill becomes the grey of the same lightness.
std::string Gray(const char* hex) {
  // The string must be six hex digits as in kLooks; stoul throws on text that is not a number.
  unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
  unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  // The weights add up to 1000, so the result stays within 0 to 255 and prints as two digits.
  // "FFFFCC" gives 249186 / 1000 = 249, which is "F9F9F9".
  unsigned y = (299 * r + 587 * g + 114 * b) / 1000;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", y, y, y);
  return buf;
}

// Replaces the cell's shading; an empty fill just removes it.
void SetFill(xml_node tc, const std::string& fill) {
  xml_node tcPr = Props(tc, "w:tcPr");
  tcPr.remove_child("w:shd");
  if (fill.empty()) return;
  xml_node shd = Child(tcPr, "w:shd", kTcPrOrder);
  SetAttr(shd, "w:val", "clear");
  SetAttr(shd, "w:color", "auto");
  SetAttr(shd, "w:fill", fill.c_str());
}

// Switches formatting on and does not switch it off: a false flag or a null colour leaves what the
// run has. Removing the value matters because the bare element means on, while an earlier "0"
// would keep it off.
void SetRunFont(xml_node rPr, bool bold, bool italic, const char* color) {
  if (bold) Child(rPr, "w:b", kRPrOrder).remove_attribute("w:val");
  if (italic) Child(rPr, "w:i", kRPrOrder).remove_attribute("w:val");
  if (color) SetAttr(Child(rPr, "w:color", kRPrOrder), "w:val", color);
}

// Calls fn(rPr) for every run and paragraph mark of a cell.
void ForCellProps(xml_node tc, const auto& fn) {
  // Creating properties during the walk does no harm, as the added elements are neither runs nor
  // paragraphs.
  for (xml_node n = tc.first_child(); n; n = NextInOrder(n, tc)) {
    if (Is(n, "w:r")) fn(Props(n, "w:rPr"));
    if (Is(n, "w:p")) fn(Child(Props(n, "w:pPr"), "w:rPr", kPPrOrder));
  }
}

}  // namespace

void Document::AutoFormat(TableRef table, int format, const TableFormatFlags& f) {
  auto& d = *impl_;
  xml_node tbl = TableOf(d, table);
  // Guards the lookup in kLooks, which has one entry for each number from 0 to kLastTableFormat.
  if (format < 0 || format > kLastTableFormat)
    Raise(5, u"Invalid procedure call or argument: table format " + ToText(format) +
                 u" is not between 0 and " + ToText(kLastTableFormat));
  const Look& look = kLooks[format];
  // Gives the fill as hex, its grey when colour is off, or an empty string when there is none,
  // which SetFill takes as removal.
  auto fill = [&](const char* hex) -> std::string {
    if (!hex || !f.shading) return {};
    return f.color ? std::string(hex) : Gray(hex);
  };
  std::string lineColor =
      f.color ? look.lineColor : (look.lines == Lines::None ? "auto" : "000000");
  xml_node pr = Props(tbl, "w:tblPr");
  // Without the style, the table's look comes from the direct formatting written here.
  pr.remove_child("w:tblStyle");
  if (f.borders) {
    xml_node borders = Child(pr, "w:tblBorders", kTblPrOrder);
    auto side = [&](const char* s, bool on) {
      // Absent lines are written as "nil" rather than left out, so a border the table had before
      // is replaced.
      SetBorder(borders, s, on ? "single" : "nil", on ? 4 : 0, on ? lineColor.c_str() : "auto");
    };
    bool outer = look.lines != Lines::None;
    bool vertical =
        look.lines == Lines::Grid || look.lines == Lines::Box || look.lines == Lines::Columns;
    side("w:top", outer);
    side("w:left", outer && vertical);
    side("w:bottom", outer);
    side("w:right", outer && vertical);
    side("w:insideH", look.lines == Lines::Grid || look.lines == Lines::Horizontal);
    side("w:insideV", look.lines == Lines::Grid || look.lines == Lines::Columns);
  }
  auto rows = Rows(tbl);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    bool heading = r == 0 && f.headingRows && format != 0;
    // Bands start with the second body row in both cases: counting rows from 0, these are 2, 4 and
    // so on below a heading row, and 1, 3 and so on without one.
    bool banded = !heading && look.bandFill && (r % 2 == (f.headingRows ? 0u : 1u));
    xml_node trPr = Props(rows[r], "w:trPr");
    trPr.remove_child("w:tblHeader");
    // Marks the row to be repeated at the top of each page the table runs onto.
    if (heading) trPr.append_child("w:tblHeader");
    // An empty properties element, possibly created just above, is not kept.
    if (!trPr.first_child()) rows[r].remove_child(trPr);
    auto cells = Cells(rows[r]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // With shading on, plain cells get an empty fill, which clears the shading of an earlier
      // format. With it off, existing fills stay.
      if (f.shading)
        SetFill(cells[c], heading ? fill(look.headFill) : banded ? fill(look.bandFill) : "");
      if (f.borders && heading && look.lines != Lines::None) {
        // A heavier line under the heading row.
        xml_node tcb = Child(Props(cells[c], "w:tcPr"), "w:tcBorders", kTcPrOrder);
        SetBorder(tcb, "w:bottom", "single", 12, lineColor.c_str());
      }
      if (!f.font && !f.color) continue;
      // A single row is not treated as a last row, nor a single cell as a last column, while the
      // first column applies to a one-cell row too.
      bool lastRow = f.lastRow && format != 0 && r + 1 == rows.size() && rows.size() > 1;
      bool firstCol = f.firstColumn && format != 0 && c == 0;
      bool lastCol = f.lastColumn && format != 0 && c + 1 == cells.size() && cells.size() > 1;
      const char* color = heading && f.color && f.shading ? look.headColor : nullptr;
      // Without colour, the heading text turns white on a dark grey. "000080" becomes "0E0E0E" and
      // qualifies, "C0C0C0" does not. Comparing as text works because both sides are six uppercase
      // hex digits, which sort in numeric order.
      if (heading && !f.color && look.headFill && f.shading && Gray(look.headFill) < "808080")
        color = "FFFFFF";
      bool bold = f.font && ((heading && look.headBold) || lastRow || firstCol || lastCol);
      bool italic = f.font && heading && look.headItalic;
      if (bold || italic || color)
        ForCellProps(cells[c], [&](xml_node rPr) { SetRunFont(rPr, bold, italic, color); });
    }
  }
  // Fitting rewrites widths, spans and layout, so the borders, fills and fonts set above remain.
  if (f.autoFit) AutoFitContent(table);
}

// Row and column count from 1, and the column is the cell's position in its own row, whatever the
// cells before it span.
void Document::SetCellBold(TableRef table, int row, int column, bool bold) {
  xml_node tbl = TableOf(*impl_, table);
  auto rows = Rows(tbl);
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) NoSuchMember(u"row " + ToText(row));
  auto cells = Cells(rows[static_cast<std::size_t>(row - 1)]);
  if (column < 1 || static_cast<std::size_t>(column) > cells.size())
    NoSuchMember(u"cell " + ToText(row) + u"," + ToText(column));
  ForCellProps(cells[static_cast<std::size_t>(column - 1)], [&](xml_node rPr) {
    xml_node b = Child(rPr, "w:b", kRPrOrder);
    b.remove_attribute("w:val");
    // Bold is turned off by an explicit "0", because without the element a style could still make
    // the text bold.
    if (!bold) b.append_attribute("w:val") = "0";
  });
}

}  // namespace vexlan256::platform::docx
