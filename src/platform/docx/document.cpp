// The document side of the engine: bookmarks, the selection, tables, table formats
// and protection, on the parsed main part.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/docx/internal.hpp"

namespace vexlan256::platform::docx {

namespace {

using pugi::xml_attribute;
using pugi::xml_node;

bool Is(xml_node n, const char* name) {
  return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

// Next node in document order below `root`; `skipChildren` steps over n's subtree.
xml_node NextInOrder(xml_node n, xml_node root, bool skipChildren = false) {
  if (!skipChildren && n.first_child()) return n.first_child();
  while (n && n != root) {
    if (n.next_sibling()) return n.next_sibling();
    n = n.parent();
  }
  return {};
}

bool IsAncestor(xml_node a, xml_node n) {
  for (xml_node p = n.parent(); p; p = p.parent())
    if (p == a) return true;
  return false;
}

xml_node ParagraphOf(xml_node n) {
  for (xml_node p = n; p; p = p.parent())
    if (Is(p, "w:p")) return p;
  return {};
}

bool IsBlock(xml_node n) {
  return Is(n, "w:p") || Is(n, "w:tbl") || Is(n, "w:sdt") || Is(n, "w:customXml");
}

// The next block after `n` among its siblings; none past the section properties.
xml_node NextBlock(xml_node n) {
  for (xml_node s = n.next_sibling(); s; s = s.next_sibling()) {
    if (Is(s, "w:sectPr")) return {};
    if (IsBlock(s)) return s;
  }
  return {};
}
xml_node PrevBlock(xml_node n) {
  for (xml_node s = n.previous_sibling(); s; s = s.previous_sibling())
    if (IsBlock(s)) return s;
  return {};
}

// Child order of the property elements Word checks.
constexpr const char* kRPrOrder[] = {"w:rStyle",
                                     "w:rFonts",
                                     "w:b",
                                     "w:bCs",
                                     "w:i",
                                     "w:iCs",
                                     "w:caps",
                                     "w:smallCaps",
                                     "w:strike",
                                     "w:dstrike",
                                     "w:outline",
                                     "w:shadow",
                                     "w:emboss",
                                     "w:imprint",
                                     "w:noProof",
                                     "w:snapToGrid",
                                     "w:vanish",
                                     "w:webHidden",
                                     "w:color",
                                     "w:spacing",
                                     "w:w",
                                     "w:kern",
                                     "w:position",
                                     "w:sz",
                                     "w:szCs",
                                     "w:highlight",
                                     "w:u",
                                     "w:effect",
                                     "w:bdr",
                                     "w:shd",
                                     "w:fitText",
                                     "w:vertAlign",
                                     "w:rtl",
                                     "w:cs",
                                     "w:em",
                                     "w:lang",
                                     "w:eastAsianLayout",
                                     "w:specVanish",
                                     "w:oMath",
                                     "w:rPrChange"};
constexpr const char* kTcPrOrder[] = {
    "w:cnfStyle", "w:tcW",   "w:gridSpan",      "w:hMerge",    "w:vMerge", "w:tcBorders", "w:shd",
    "w:noWrap",   "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark"};
constexpr const char* kTblPrOrder[] = {"w:tblStyle",
                                       "w:tblpPr",
                                       "w:tblOverlap",
                                       "w:bidiVisual",
                                       "w:tblStyleRowBandSize",
                                       "w:tblStyleColBandSize",
                                       "w:tblW",
                                       "w:jc",
                                       "w:tblCellSpacing",
                                       "w:tblInd",
                                       "w:tblBorders",
                                       "w:shd",
                                       "w:tblLayout",
                                       "w:tblCellMar",
                                       "w:tblLook",
                                       "w:tblCaption",
                                       "w:tblDescription"};
constexpr const char* kPPrOrder[] = {"w:pStyle",
                                     "w:keepNext",
                                     "w:keepLines",
                                     "w:pageBreakBefore",
                                     "w:framePr",
                                     "w:widowControl",
                                     "w:numPr",
                                     "w:suppressLineNumbers",
                                     "w:pBdr",
                                     "w:shd",
                                     "w:tabs",
                                     "w:suppressAutoHyphens",
                                     "w:kinsoku",
                                     "w:wordWrap",
                                     "w:overflowPunct",
                                     "w:topLinePunct",
                                     "w:autoSpaceDE",
                                     "w:autoSpaceDN",
                                     "w:bidi",
                                     "w:adjustRightInd",
                                     "w:snapToGrid",
                                     "w:spacing",
                                     "w:ind",
                                     "w:contextualSpacing",
                                     "w:mirrorIndents",
                                     "w:suppressOverlap",
                                     "w:jc",
                                     "w:textDirection",
                                     "w:textAlignment",
                                     "w:textboxTightWrap",
                                     "w:outlineLvl",
                                     "w:divId",
                                     "w:cnfStyle",
                                     "w:rPr",
                                     "w:sectPr",
                                     "w:pPrChange"};
constexpr const char* kBorderOrder[] = {"w:top",   "w:left", "w:start",   "w:bottom",
                                        "w:right", "w:end",  "w:insideH", "w:insideV"};

template <std::size_t N>
int OrderOf(const char* const (&order)[N], const char* name) {
  for (std::size_t i = 0; i < N; ++i)
    if (std::strcmp(order[i], name) == 0) return static_cast<int>(i);
  return static_cast<int>(N);  // extension elements go last
}

// The child `name` of `parent`, made at its schema position when missing.
template <std::size_t N>
xml_node Child(xml_node parent, const char* name, const char* const (&order)[N]) {
  if (xml_node c = parent.child(name)) return c;
  int want = OrderOf(order, name);
  for (xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && OrderOf(order, c.name()) > want)
      return parent.insert_child_before(name, c);
  return parent.append_child(name);
}

// A properties element (w:pPr, w:rPr, w:tcPr, w:tblPr, w:trPr) as first child.
xml_node Props(xml_node parent, const char* name) {
  if (xml_node c = parent.child(name)) return c;
  return parent.prepend_child(name);
}

void SetAttr(xml_node n, const char* name, const char* value) {
  xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value);
}

// UTF-16 to UTF-8 for XML: characters XML cannot carry become U+FFFD.
std::string XmlUtf8(TextView t) {
  std::string out;
  out.reserve(t.size());
  auto put = [&](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
        t[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF ||
               (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)) {
      c = 0xFFFD;
    }
    put(c);
  }
  return out;
}

// Appends `text` to a run: tabs as w:tab, line ends (CR LF, CR, LF) as w:br.
void AppendRunText(xml_node run, TextView text) {
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) {
      xml_node t = run.append_child("w:t");
      t.append_attribute("xml:space") = "preserve";
      t.text().set(XmlUtf8(text.substr(start, end - start)).c_str());
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\t' || c == u'\r' || c == u'\n') {
      flush(i);
      run.append_child(c == u'\t' ? "w:tab" : "w:br");
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  flush(text.size());
}

// A copy of run or paragraph-mark properties made fit for a new run: revision marks
// of the original (and a paragraph mark's own insert/delete marks) stay behind.
void AsRunProps(xml_node rPr) {
  rPr.set_name("w:rPr");
  for (const char* n : {"w:rPrChange", "w:ins", "w:del", "w:moveFrom", "w:moveTo"})
    while (rPr.child(n)) rPr.remove_child(n);
}

// A new run after `after` (or as last child of `parent` when `after` is null),
// formatted by a copy of `rPr` when given.
xml_node NewRun(xml_node parent, xml_node after, xml_node rPr) {
  xml_node r = after ? parent.insert_child_after("w:r", after) : parent.append_child("w:r");
  if (rPr) r.append_copy(rPr);
  return r;
}

// The text of a paragraph or cell as the reader sees it: tabs and breaks as \t and \n.
void CollectText(xml_node root, Text& out) {
  for (xml_node n = root.first_child(); n;) {
    bool skip = false;
    if (Is(n, "w:t"))
      out += FromUtf8(n.text().get());
    else if (Is(n, "w:tab") && Is(n.parent(), "w:r"))
      out += u'\t';
    else if (Is(n, "w:br") || Is(n, "w:cr"))
      out += u'\n';
    else  // deleted text, field codes and properties are not shown
      skip = Is(n, "w:delText") || Is(n, "w:instrText") || Is(n, "w:pPr") || Is(n, "w:rPr");
    n = NextInOrder(n, root, skip);
  }
}

// The first run's properties among the runs of `n` (a paragraph or run).
xml_node FirstRunProps(xml_node n) {
  if (Is(n, "w:r")) return n.child("w:rPr");
  for (xml_node c = n.first_child(); c; c = NextInOrder(c, n))
    if (Is(c, "w:r")) return c.child("w:rPr");
  return {};
}
xml_node LastRunProps(xml_node p) {
  xml_node found;
  bool any = false;
  for (xml_node c = p.first_child(); c; c = NextInOrder(c, p))
    if (Is(c, "w:r")) {
      found = c.child("w:rPr");
      any = true;
    }
  if (any) return found;
  return p.child("w:pPr").child("w:rPr");  // the paragraph mark's formatting
}

// A new empty paragraph with the properties of `model` (its section break left out).
xml_node NewParagraphLike(xml_node model, xml_node parent, xml_node before, xml_node after) {
  xml_node p = before  ? parent.insert_child_before("w:p", before)
               : after ? parent.insert_child_after("w:p", after)
                       : parent.append_child("w:p");
  if (xml_node ppr = model.child("w:pPr")) {
    xml_node copy = p.append_copy(ppr);
    copy.remove_child("w:sectPr");
  }
  return p;
}

const char* kProtection[] = {"trackedChanges", "comments", "forms", "readOnly"};

constexpr const char* kSettingsBeforeProtection[] = {"w:writeProtection",
                                                     "w:view",
                                                     "w:zoom",
                                                     "w:removePersonalInformation",
                                                     "w:removeDateAndTime",
                                                     "w:doNotDisplayPageBoundaries",
                                                     "w:displayBackgroundShape",
                                                     "w:printPostScriptOverText",
                                                     "w:printFractionalCharacterWidth",
                                                     "w:printFormsData",
                                                     "w:embedTrueTypeFonts",
                                                     "w:embedSystemFonts",
                                                     "w:saveSubsetFonts",
                                                     "w:saveFormsData",
                                                     "w:mirrorMargins",
                                                     "w:alignBordersAndEdges",
                                                     "w:bordersDoNotSurroundHeader",
                                                     "w:bordersDoNotSurroundFooter",
                                                     "w:gutterAtTop",
                                                     "w:hideSpellingErrors",
                                                     "w:hideGrammaticalErrors",
                                                     "w:activeWritingStyle",
                                                     "w:proofState",
                                                     "w:formsDesign",
                                                     "w:attachedTemplate",
                                                     "w:linkStyles",
                                                     "w:stylePaneFormatFilter",
                                                     "w:stylePaneSortMethod",
                                                     "w:documentType",
                                                     "w:mailMerge",
                                                     "w:revisionView",
                                                     "w:trackRevisions",
                                                     "w:doNotTrackMoves",
                                                     "w:doNotTrackFormatting"};

}  // namespace

// ---------------------------------------------------------------------------------
// Bookmarks

namespace {

xml_node FindBookmark(xml_node body, TextView name) {
  for (xml_node n = body.first_child(); n; n = NextInOrder(n, body))
    if (Is(n, "w:bookmarkStart") && EqualsNoCase(FromUtf8(n.attribute("w:name").value()), name))
      return n;
  return {};
}

xml_node FindBookmarkEnd(xml_node body, xml_node start) {
  const char* id = start.attribute("w:id").value();
  for (xml_node n = NextInOrder(start, body, true); n; n = NextInOrder(n, body))
    if (Is(n, "w:bookmarkEnd") && std::strcmp(n.attribute("w:id").value(), id) == 0) return n;
  return {};
}

[[noreturn]] void NoSuchMember(TextView what) {
  Raise(kNoSuchMember, u"The requested member of the collection does not exist: " + Text(what));
}

// Puts a bookmark marker that sits outside any paragraph (between blocks, or at row
// level) into the nearest paragraph: a start at the beginning of the next one, an end
// at the end of the previous one. A new paragraph holds it when there is none.
void AnchorInParagraph(xml_node body, xml_node marker, bool isStart) {
  if (ParagraphOf(marker)) return;
  xml_node target;
  if (isStart) {
    for (xml_node n = NextInOrder(marker, body, true); n; n = NextInOrder(n, body))
      if (Is(n, "w:p")) {
        target = n;
        break;
      }
  } else {
    for (xml_node n = body.first_child(); n && n != marker; n = NextInOrder(n, body))
      if (Is(n, "w:p") && !IsAncestor(n, marker)) target = n;
  }
  if (!target) {
    xml_node parent = marker.parent();
    target = parent.insert_child_before("w:p", marker);
  }
  xml_node moved;
  if (isStart) {
    xml_node ppr = target.child("w:pPr");
    moved = ppr ? target.insert_move_after(marker, ppr) : target.prepend_move(marker);
  } else {
    moved = target.append_move(marker);
  }
  (void)moved;
}

// Removes `n`, keeping a table cell valid (a cell ends with a paragraph).
void RemoveBlock(xml_node n) {
  xml_node parent = n.parent();
  parent.remove_child(n);
  if (Is(parent, "w:tc") && !parent.child("w:p")) parent.append_child("w:p");
}

}  // namespace

bool Document::BookmarkExists(TextView name) const {
  return static_cast<bool>(FindBookmark(impl_->body, name));
}

void Document::SetBookmarkText(TextView name, TextView value) {
  xml_node body = impl_->body;
  xml_node start = FindBookmark(body, name);
  if (!start) NoSuchMember(u"bookmark " + Text(name));
  xml_node end = FindBookmarkEnd(body, start);
  if (!end) {
    end = start.parent().insert_child_after("w:bookmarkEnd", start);
    end.append_attribute("w:id") = start.attribute("w:id").value();
  }
  AnchorInParagraph(body, start, true);
  AnchorInParagraph(body, end, false);

  // What lies between the markers: whole runs, whole paragraphs and tables, and the
  // paragraph marks between the start's paragraph and the end's.
  std::vector<xml_node> remove;
  xml_node rPr;
  bool haveFormat = false;
  for (xml_node n = NextInOrder(start, body, true); n && n != end;) {
    bool whole = (Is(n, "w:r") || Is(n, "w:p") || Is(n, "w:tbl")) && !IsAncestor(n, end);
    if (whole) {
      if (!haveFormat) {
        if (xml_node f = FirstRunProps(n)) rPr = f;
        haveFormat = Is(n, "w:r") || static_cast<bool>(rPr);
      }
      remove.push_back(n);
      n = NextInOrder(n, body, true);
    } else {
      n = NextInOrder(n, body);
    }
  }
  xml_node pStart = ParagraphOf(start);
  xml_node pEnd = ParagraphOf(end);
  if (!haveFormat) {
    // A bookmark around nothing takes the formatting of the text before it.
    xml_node prevRun;
    for (xml_node c = pStart.first_child(); c && c != start; c = c.next_sibling())
      if (Is(c, "w:r")) prevRun = c;
    rPr = prevRun ? prevRun.child("w:rPr") : pStart.child("w:pPr").child("w:rPr");
  }
  // Copy the formatting before its run goes.
  pugi::xml_document keep;
  if (rPr) {
    xml_node copy = keep.append_copy(rPr);
    copy.set_name("w:rPr");
    AsRunProps(copy);
    rPr = copy;
  }
  for (xml_node n : remove) {
    if (Is(n, "w:r"))
      n.parent().remove_child(n);
    else
      RemoveBlock(n);
  }
  if (pStart != pEnd && pStart.parent() == pEnd.parent()) {
    // The text from the end marker on joins the start's paragraph.
    for (xml_node c = pEnd.first_child(); c;) {
      xml_node next = c.next_sibling();
      if (!Is(c, "w:pPr")) pStart.append_move(c);
      c = next;
    }
    RemoveBlock(pEnd);
  }
  xml_node run = NewRun(start.parent(), start, rPr);
  AppendRunText(run, value);
}

Text Document::BookmarkText(TextView name) const {
  xml_node body = impl_->body;
  xml_node start = FindBookmark(body, name);
  if (!start) NoSuchMember(u"bookmark " + Text(name));
  xml_node end = FindBookmarkEnd(body, start);
  Text out;
  for (xml_node n = NextInOrder(start, body, true); n && n != end;) {
    if (Is(n, "w:t"))
      out += FromUtf8(n.text().get());
    else if (Is(n, "w:br") || Is(n, "w:cr"))
      out += u"\r\n";
    else if (Is(n, "w:tab") && Is(n.parent(), "w:r"))
      out += u'\t';
    else if (Is(n, "w:p") && !out.empty())
      out += u'\r';
    bool skip = Is(n, "w:delText") || Is(n, "w:instrText") || Is(n, "w:rPr") || Is(n, "w:pPr");
    n = NextInOrder(n, body, skip);
  }
  return out;
}

void Document::SelectBookmark(TextView name) {
  xml_node start = FindBookmark(impl_->body, name);
  if (!start) NoSuchMember(u"bookmark " + Text(name));
  AnchorInParagraph(impl_->body, start, true);
  impl_->first = impl_->last = ParagraphOf(start);
}

// ---------------------------------------------------------------------------------
// The selection

namespace {
void RequireSelection(const Document::Impl& d) {
  if (!d.first || !d.last)
    Raise(4605, u"This method or property is not available: nothing is selected");
}
}  // namespace

void Document::InsertParagraphBefore() {
  auto& d = *impl_;
  RequireSelection(d);
  xml_node model = Is(d.first, "w:p") ? d.first : xml_node();
  d.first = NewParagraphLike(model, d.first.parent(), d.first, {});
}

void Document::MoveDown() {
  auto& d = *impl_;
  RequireSelection(d);
  xml_node next = NextBlock(d.last);
  if (!Is(next, "w:p")) {
    xml_node model = Is(d.last, "w:p") ? d.last : xml_node();
    next = NewParagraphLike(model, d.last.parent(), {}, d.last);
  }
  d.first = d.last = next;
}

void Document::EndOf() {
  auto& d = *impl_;
  RequireSelection(d);
  d.first = d.last;
}

void Document::InsertAfter(TextView text) {
  auto& d = *impl_;
  RequireSelection(d);
  if (!Is(d.last, "w:p")) {
    // After a table the text goes into a new paragraph below it.
    d.last = NewParagraphLike({}, d.last.parent(), {}, d.last);
    if (!Is(d.first, "w:p")) d.first = d.last;
  }
  xml_node p = d.last;
  pugi::xml_document keep;
  xml_node rPr;
  if (xml_node f = LastRunProps(p)) {
    rPr = keep.append_copy(f);
    rPr.set_name("w:rPr");
    AsRunProps(rPr);
  }
  std::size_t start = 0;
  xml_node cur = p;
  xml_node lastWithText = p;
  xml_node sect = p.child("w:pPr").child("w:sectPr");
  while (true) {
    std::size_t eol = text.find_first_of(u"\r\n", start);
    TextView line = text.substr(start, eol == TextView::npos ? TextView::npos : eol - start);
    if (!line.empty()) AppendRunText(NewRun(cur, {}, rPr), line);
    if (eol == TextView::npos) {
      if (cur != p && line.empty()) {
        // A final line end leaves an empty paragraph outside the selection.
      } else {
        lastWithText = cur;
      }
      break;
    }
    lastWithText = cur;
    start = eol + 1;
    if (text[eol] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
    cur = NewParagraphLike(p, p.parent(), {}, cur);
  }
  if (sect && cur != p) {
    // The section break stays with the paragraph that now ends the text.
    xml_node ppr = cur.child("w:pPr") ? cur.child("w:pPr") : cur.prepend_child("w:pPr");
    ppr.append_copy(sect);
    p.child("w:pPr").remove_child(sect);
  }
  d.last = lastWithText;
}

// ---------------------------------------------------------------------------------
// Tables

namespace {

constexpr int kDefaultTextWidth = 9026;  // A4 with one-inch margins, in twips

int TextWidth(xml_node body) {
  xml_node sect = body.child("w:sectPr");
  int page = sect.child("w:pgSz").attribute("w:w").as_int(0);
  int left = sect.child("w:pgMar").attribute("w:left").as_int(1440);
  int right = sect.child("w:pgMar").attribute("w:right").as_int(1440);
  int w = page - left - right;
  return w >= 720 && w <= 31680 ? w : kDefaultTextWidth;
}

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
  xml_node tc = tbl.parent();
  if (!Is(tc, "w:tc")) return TextWidth(body);
  constexpr int kCellMargins = 2 * 108, kNarrowest = 720, kWidest = 31680;
  xml_node w = tc.child("w:tcPr").child("w:tcW");
  long width = std::strcmp(w.attribute("w:type").value(), "dxa") == 0
                   ? w.attribute("w:w").as_int(0)
                   : RoomFor(tc.parent().parent(), body) /
                         std::max<int>(1, static_cast<int>(Cells(tc.parent()).size()));
  return static_cast<int>(std::clamp<long>(width - kCellMargins, kNarrowest, kWidest));
}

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
  if (!grid) grid = tbl.insert_child_after("w:tblGrid", tbl.child("w:tblPr"));
  while (grid.first_child()) grid.remove_child(grid.first_child());
  for (int w : widths) grid.append_child("w:gridCol").append_attribute("w:w") = w;
  for (xml_node tr : rows) {
    auto cells = Cells(tr);
    int n = static_cast<int>(cells.size());
    if (n == 0) continue;
    int base = std::max(1, cols / n);
    int col = 0;
    for (int i = 0; i < n; ++i) {
      int span = i + 1 == n ? std::max(1, cols - col) : base;
      xml_node tcPr = Props(cells[i], "w:tcPr");
      int width = 0;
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

int ColumnCount(xml_node tbl) {
  int cols = 1;
  for (xml_node tr : tbl.children("w:tr"))
    cols = std::max(cols, static_cast<int>(std::distance(tr.children("w:tc").begin(),
                                                         tr.children("w:tc").end())));
  return cols;
}

void RegridEven(xml_node tbl, int textWidth) {
  int cols = ColumnCount(tbl);
  Regrid(tbl, std::vector<int>(static_cast<std::size_t>(cols), textWidth / cols));
}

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
  tbl.append_child("w:tblGrid");
  return tbl;
}

}  // namespace

TableRef Document::ConvertToTable(TextView separator) {
  auto& d = *impl_;
  RequireSelection(d);
  std::vector<xml_node> paras;
  for (xml_node n = d.first; n; n = n.next_sibling()) {
    if (Is(n, "w:p")) paras.push_back(n);
    if (n == d.last) break;
  }
  if (paras.empty() || d.first.parent() != d.last.parent()) {
    if (Is(d.last, "w:p"))
      paras = {d.last};
    else
      Raise(4605, u"This method or property is not available: no paragraphs are selected");
  }
  xml_node parent = paras.front().parent();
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
  pugi::xml_document keep;
  for (std::size_t r = 0; r < paras.size(); ++r) {
    xml_node p = paras[r];
    xml_node tr = tbl.append_child("w:tr");
    xml_node rPr = FirstRunProps(p);
    if (!rPr) rPr = p.child("w:pPr").child("w:rPr");
    rowsText[r].resize(maxCells);
    for (std::size_t c = 0; c < maxCells; ++c) {
      xml_node tc = tr.append_child("w:tc");
      tc.append_child("w:tcPr");
      xml_node cp = NewParagraphLike(p, tc, {}, {});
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
  for (xml_node p : paras) parent.remove_child(p);
  if (sect) {
    // A section break that ended a converted paragraph follows the table.
    xml_node after = parent.insert_child_after("w:p", tbl);
    after.append_child("w:pPr").append_copy(sect);
  }

  // A table directly before or after joins the new one; its rows keep their cells.
  if (xml_node prev = PrevBlock(tbl); Is(prev, "w:tbl")) {
    for (xml_node tr = tbl.child("w:tr"); tr;) {
      xml_node next = tr.next_sibling("w:tr");
      prev.append_move(tr);
      tr = next;
    }
    for (auto& t : d.tables)
      if (t == tbl) t = prev;
    parent.remove_child(tbl);
    tbl = prev;
  }
  if (xml_node next = NextBlock(tbl); Is(next, "w:tbl")) {
    for (xml_node tr = next.child("w:tr"); tr;) {
      xml_node following = tr.next_sibling("w:tr");
      tbl.append_move(tr);
      tr = following;
    }
    for (auto& t : d.tables)
      if (t == next) t = tbl;
    parent.remove_child(next);
  }
  RegridEven(tbl, RoomFor(tbl, d.body));
  // A table is followed by a paragraph (a cell, and Word's body, end with one).
  if (!Is(NextBlock(tbl), "w:p")) NewParagraphLike({}, parent, {}, tbl);

  d.first = d.last = tbl;
  auto it = std::find(d.tables.begin(), d.tables.end(), tbl);
  if (it == d.tables.end()) {
    d.tables.push_back(tbl);
    return TableRef{static_cast<int>(d.tables.size() - 1)};
  }
  return TableRef{static_cast<int>(it - d.tables.begin())};
}

namespace {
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
  std::vector<long> minW(static_cast<std::size_t>(cols), kMinWidth), maxW = minW;
  for (xml_node tr : tbl.children("w:tr")) {
    auto cells = Cells(tr);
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
          longestLine = std::max(longestLine, ++line);
          longestWord = std::max(longestWord, ++word);
        }
      }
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
    if (sumMax > avail && sumMin >= avail)
      w = minW[c] * avail / sumMin;
    else if (sumMax > avail)
      w = minW[c] + (maxW[c] - minW[c]) * (avail - sumMin) / (sumMax - sumMin);
    widths[c] = static_cast<int>(w);
  }
  Regrid(tbl, widths);
  xml_node pr = Props(tbl, "w:tblPr");
  xml_node w = Child(pr, "w:tblW", kTblPrOrder);
  SetAttr(w, "w:w", "0");
  SetAttr(w, "w:type", "auto");
  SetAttr(Child(pr, "w:tblLayout", kTblPrOrder), "w:type", "autofit");
}

namespace {

enum class Lines { None, Grid, Box, Horizontal, Columns };

// A table format: its lines, their colour, the heading row's fill and font, a fill
// for every second body row.
struct Look {
  Lines lines;
  const char* lineColor;
  const char* headFill;   // nullptr: no fill
  const char* headColor;  // nullptr: the text colour
  bool headBold;
  bool headItalic;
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
  unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
  unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  unsigned y = (299 * r + 587 * g + 114 * b) / 1000;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", y, y, y);
  return buf;
}

void SetFill(xml_node tc, const std::string& fill) {
  xml_node tcPr = Props(tc, "w:tcPr");
  tcPr.remove_child("w:shd");
  if (fill.empty()) return;
  xml_node shd = Child(tcPr, "w:shd", kTcPrOrder);
  SetAttr(shd, "w:val", "clear");
  SetAttr(shd, "w:color", "auto");
  SetAttr(shd, "w:fill", fill.c_str());
}

void SetRunFont(xml_node rPr, bool bold, bool italic, const char* color) {
  if (bold) Child(rPr, "w:b", kRPrOrder).remove_attribute("w:val");
  if (italic) Child(rPr, "w:i", kRPrOrder).remove_attribute("w:val");
  if (color) SetAttr(Child(rPr, "w:color", kRPrOrder), "w:val", color);
}

// Calls fn(rPr) for every run and paragraph mark of a cell.
void ForCellProps(xml_node tc, const auto& fn) {
  for (xml_node n = tc.first_child(); n; n = NextInOrder(n, tc)) {
    if (Is(n, "w:r")) fn(Props(n, "w:rPr"));
    if (Is(n, "w:p")) fn(Child(Props(n, "w:pPr"), "w:rPr", kPPrOrder));
  }
}

}  // namespace

void Document::AutoFormat(TableRef table, int format, const TableFormatFlags& f) {
  auto& d = *impl_;
  xml_node tbl = TableOf(d, table);
  if (format < 0 || format > kLastTableFormat)
    Raise(5, u"Invalid procedure call or argument: table format " + ToText(format) +
                 u" is not between 0 and " + ToText(kLastTableFormat));
  const Look& look = kLooks[format];
  auto fill = [&](const char* hex) -> std::string {
    if (!hex || !f.shading) return {};
    return f.color ? std::string(hex) : Gray(hex);
  };
  std::string lineColor =
      f.color ? look.lineColor : (look.lines == Lines::None ? "auto" : "000000");
  xml_node pr = Props(tbl, "w:tblPr");
  pr.remove_child("w:tblStyle");
  if (f.borders) {
    xml_node borders = Child(pr, "w:tblBorders", kTblPrOrder);
    auto side = [&](const char* s, bool on) {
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
    bool banded = !heading && look.bandFill && (r % 2 == (f.headingRows ? 0u : 1u));
    xml_node trPr = Props(rows[r], "w:trPr");
    trPr.remove_child("w:tblHeader");
    if (heading) trPr.append_child("w:tblHeader");
    if (!trPr.first_child()) rows[r].remove_child(trPr);
    auto cells = Cells(rows[r]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (f.shading)
        SetFill(cells[c], heading ? fill(look.headFill) : banded ? fill(look.bandFill) : "");
      if (f.borders && heading && look.lines != Lines::None) {
        // A heavier line under the heading row.
        xml_node tcb = Child(Props(cells[c], "w:tcPr"), "w:tcBorders", kTcPrOrder);
        SetBorder(tcb, "w:bottom", "single", 12, lineColor.c_str());
      }
      if (!f.font && !f.color) continue;
      bool lastRow = f.lastRow && format != 0 && r + 1 == rows.size() && rows.size() > 1;
      bool firstCol = f.firstColumn && format != 0 && c == 0;
      bool lastCol = f.lastColumn && format != 0 && c + 1 == cells.size() && cells.size() > 1;
      const char* color = heading && f.color && f.shading ? look.headColor : nullptr;
      if (heading && !f.color && look.headFill && f.shading && Gray(look.headFill) < "808080")
        color = "FFFFFF";
      bool bold = f.font && ((heading && look.headBold) || lastRow || firstCol || lastCol);
      bool italic = f.font && heading && look.headItalic;
      if (bold || italic || color)
        ForCellProps(cells[c], [&](xml_node rPr) { SetRunFont(rPr, bold, italic, color); });
    }
  }
  if (f.autoFit) AutoFitContent(table);
}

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
    if (!bold) b.append_attribute("w:val") = "0";
  });
}

void Document::Protect(int type) {
  if (type < 0 || type > 3)
    Raise(5, u"Invalid procedure call or argument: protection type " + ToText(type) +
                 u" is not 0 to 3");
  xml_node s = impl_->Settings();
  s.remove_child("w:documentProtection");
  xml_node after;
  for (xml_node c = s.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element &&
        OrderOf(kSettingsBeforeProtection, c.name()) <
            static_cast<int>(std::size(kSettingsBeforeProtection)))
      after = c;
  xml_node p = after ? s.insert_child_after("w:documentProtection", after)
                     : s.prepend_child("w:documentProtection");
  p.append_attribute("w:edit") = kProtection[type];
  p.append_attribute("w:enforcement") = "1";
}

Text Document::BodyText() const {
  Text out;
  auto block = [&](auto&& self, xml_node parent) -> void {
    for (xml_node n : parent.children()) {
      if (Is(n, "w:p")) {
        CollectText(n, out);
        out += u'\n';
      } else if (Is(n, "w:tbl")) {
        for (xml_node tr : n.children("w:tr")) {
          bool firstCell = true;
          for (xml_node tc : tr.children("w:tc")) {
            if (!firstCell) out += u'\t';
            firstCell = false;
            Text cell;
            for (xml_node p : tc.children("w:p")) {
              if (!cell.empty()) cell += u' ';
              CollectText(p, cell);
            }
            out += cell;
          }
          out += u'\n';
        }
      } else if (Is(n, "w:sdt")) {
        self(self, n.child("w:sdtContent"));
      }
    }
  };
  block(block, impl_->body);
  return out;
}

std::string Document::PartXml(const std::string& name) const {
  auto& d = *impl_;
  if (name == d.parts[d.mainIndex].name) return WriteXml(d.xml);
  if (d.settingsLoaded && name == d.settingsName) return WriteXml(d.settings);
  if (Part* p = d.FindPart(name)) return p->data;
  NoSuchMember(u"part " + FromUtf8(name));
}

}  // namespace vexlan256::platform::docx
