// Helpers on the parsed main part, shared by the document operations: blocks in
// document order, property children in the order Word checks, runs and their text.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/docx/internal.hpp"

namespace vexlan256::platform::docx {

using pugi::xml_attribute;
using pugi::xml_node;

// Tests the node type before the name, so text nodes, comments and null handles give false. The
// name is compared with its prefix as written, so a document that binds another prefix to the same
// namespace does not match.
inline bool Is(xml_node n, const char* name) {
  return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

// Next node in document order below `root`; `skipChildren` steps over n's subtree.
inline xml_node NextInOrder(xml_node n, xml_node root, bool skipChildren = false) {
  // Goes down before going sideways. When there is no child, or the subtree is to be skipped, the
  // loop below climbs until some ancestor has a next sibling. It stops at `root` without looking
  // at root's own siblings, so a walk cannot leave the subtree. For root(a(b), c) the order is a,
  // b, c, then null; from a with `skipChildren` it is c.
  if (!skipChildren && n.first_child()) return n.first_child();
  while (n && n != root) {
    if (n.next_sibling()) return n.next_sibling();
    n = n.parent();
  }
  return {};
}

// Strict: a node is not its own ancestor. A null `a` gives false, because the loop ends before a
// null parent is compared.
inline bool IsAncestor(xml_node a, xml_node n) {
  for (xml_node p = n.parent(); p; p = p.parent())
    if (p == a) return true;
  return false;
}

// The search starts at `n` itself, so a paragraph returns itself. The nearest one wins: inside a
// text box that is the inner paragraph, not the one that anchors the box.
inline xml_node ParagraphOf(xml_node n) {
  for (xml_node p = n; p; p = p.parent())
    if (Is(p, "w:p")) return p;
  return {};
}

// Decides by name alone. w:sdt and w:customXml can also stand inside a paragraph around runs, so
// the answer means a block only for a child of a body, cell or similar container.
inline bool IsBlock(xml_node n) {
  return Is(n, "w:p") || Is(n, "w:tbl") || Is(n, "w:sdt") || Is(n, "w:customXml");
}

// The next block after `n` among its siblings; none past the section properties.
inline xml_node NextBlock(xml_node n) {
  for (xml_node s = n.next_sibling(); s; s = s.next_sibling()) {
    // The test comes before IsBlock and ends the search. Other siblings that are no blocks, such
    // as bookmark marks, are stepped over.
    if (Is(s, "w:sectPr")) return {};
    if (IsBlock(s)) return s;
  }
  return {};
}
// Mirrors NextBlock but needs no stop at w:sectPr: that element is no block and is passed over, so
// starting from it finds the last block before it.
inline xml_node PrevBlock(xml_node n) {
  for (xml_node s = n.previous_sibling(); s; s = s.previous_sibling())
    if (IsBlock(s)) return s;
  return {};
}

// Child order of the property elements Word checks.
inline constexpr const char* kRPrOrder[] = {"w:rStyle",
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
// An entry's index is its rank in OrderOf. Here w:gridSpan is 2 and w:vMerge is 4, and a name not
// listed gets 13, the length of the table. A name missing from its table is therefore placed as an
// extension element, after the listed ones.
inline constexpr const char* kTcPrOrder[] = {
    "w:cnfStyle", "w:tcW",   "w:gridSpan",      "w:hMerge",    "w:vMerge", "w:tcBorders", "w:shd",
    "w:noWrap",   "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark"};
inline constexpr const char* kTblPrOrder[] = {"w:tblStyle",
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
// w:rPr, w:sectPr and w:pPrChange close the list, so a paragraph property added through Child
// lands in front of the paragraph mark's formatting, the section break and the recorded change.
inline constexpr const char* kPPrOrder[] = {"w:pStyle",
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
// Holds both w:left and w:start, and both w:right and w:end, so borders written with either pair
// of names get a proper rank.
inline constexpr const char* kBorderOrder[] = {"w:top",   "w:left", "w:start",   "w:bottom",
                                               "w:right", "w:end",  "w:insideH", "w:insideV"};

// N is deduced from the array, so a table can grow without a separate length to keep in step. The
// scan is linear and returns the first match.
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
  // Finds the first element that ranks higher and inserts in front of it. With w:b (2) and w:sz
  // (23) present, a new w:i (4) passes w:b and goes before w:sz. Existing children are not
  // reordered, so the result is in order only if they already were.
  int want = OrderOf(order, name);
  for (xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && OrderOf(order, c.name()) > want)
      return parent.insert_child_before(name, c);
  // Reached when no child ranks higher, which includes an empty parent. An unlisted name also ends
  // here, since its rank N is the highest there is.
  return parent.append_child(name);
}

// A properties element (w:pPr, w:rPr, w:tcPr, w:tblPr, w:trPr) as first child.
inline xml_node Props(xml_node parent, const char* name) {
  // An existing element is returned where it stands; only a new one is put in front. Word expects
  // the properties before the content they apply to, so appending would be wrong for a run that
  // already has text.
  if (xml_node c = parent.child(name)) return c;
  return parent.prepend_child(name);
}

// Reuses an attribute that is already there, since a second one of the same name would make the
// XML ill-formed. A new attribute goes after the existing ones.
inline void SetAttr(xml_node n, const char* name, const char* value) {
  xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value);
}

// UTF-16 to UTF-8 for XML: characters XML cannot carry become U+FFFD.
inline std::string XmlUtf8(TextView t) {
  std::string out;
  // Exact for plain ASCII, one byte per unit; other text makes the string grow.
  out.reserve(t.size());
  // Encodes one code point in one to four bytes: the lead byte tells the length and each following
  // byte carries six bits. U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates must
  // be joined or replaced before the call, as nothing here rejects them.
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
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600. The extra step of `i` skips the low half, which would otherwise be seen again
      // as a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF ||
               (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)) {
      // Catches halves without a partner, including a high one at the very end of the text. U+0000
      // is replaced too, which matters to AppendRunText: it hands the result on as a C string, and
      // a zero byte would cut the text short.
      c = 0xFFFD;
    }
    put(c);
  }
  return out;
}

// Appends `text` to a run: tabs as w:tab, line ends (CR LF, CR, LF) as w:br.
inline void AppendRunText(xml_node run, TextView text) {
  // `start` marks the first character not yet written. The text "a\tb\r\nc" becomes w:t "a",
  // w:tab, w:t "b", w:br, w:t "c".
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    // Keeps empty w:t elements out when two separators meet or the text begins or ends with one.
    // Empty text adds nothing to the run.
    if (end > start) {
      xml_node t = run.append_child("w:t");
      // Without this attribute Word drops spaces at the start and end of the element, so words
      // split across runs would close up.
      t.append_attribute("xml:space") = "preserve";
      t.text().set(XmlUtf8(text.substr(start, end - start)).c_str());
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\t' || c == u'\r' || c == u'\n') {
      flush(i);
      run.append_child(c == u'\t' ? "w:tab" : "w:br");
      // Steps over the LF of a CR LF pair so that it yields one break, not two. It must come
      // before `start` is set, or the LF would open the next piece of text.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // Writes what follows the last separator, or the whole text when there was none.
  flush(text.size());
}

// A copy of run or paragraph-mark properties made fit for a new run: revision marks
// of the original (and a paragraph mark's own insert/delete marks) stay behind.
inline void AsRunProps(xml_node rPr) {
  // Works in place on the node it is given, so pass the copy and not the original, whose revision
  // marks would be lost.
  rPr.set_name("w:rPr");
  // remove_child takes out one match per call, hence the inner loop. Left in, a copied mark would
  // present the new run's formatting as part of someone's recorded change.
  for (const char* n : {"w:rPrChange", "w:ins", "w:del", "w:moveFrom", "w:moveTo"})
    while (rPr.child(n)) rPr.remove_child(n);
}

// A new run after `after` (or as last child of `parent` when `after` is null),
// formatted by a copy of `rPr` when given.
inline xml_node NewRun(xml_node parent, xml_node after, xml_node rPr) {
  // `after` must be a child of `parent`; otherwise pugixml inserts nothing and the result is a
  // null node. When it is given, the run directly follows it, ahead of its later siblings.
  xml_node r = after ? parent.insert_child_after("w:r", after) : parent.append_child("w:r");
  // The copy goes into the still empty run, so the properties precede whatever AppendRunText adds
  // later. It keeps its element name and any revision marks; AsRunProps is what takes those off.
  if (rPr) r.append_copy(rPr);
  return r;
}

// The text of a paragraph or cell as the reader sees it: tabs and breaks as \t and \n.
inline void CollectText(xml_node root, Text& out) {
  // Appends to `out` without clearing it, so a caller can gather several nodes into one string.
  // `root` itself is not examined, only what lies below it. The parent test for w:tab is needed
  // because a tab stop in a paragraph's w:tabs has the same element name.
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
    // With `skip` set the whole subtree is passed over. For w:pPr that keeps the tab stops and the
    // paragraph mark's formatting out of the walk.
    n = NextInOrder(n, root, skip);
  }
}

// The first run's properties among the runs of `n` (a paragraph or run).
inline xml_node FirstRunProps(xml_node n) {
  // The search ends at the first run, formatted or not. A null result can therefore mean that this
  // run has no w:rPr or that there is no run at all; later runs are not tried.
  if (Is(n, "w:r")) return n.child("w:rPr");
  for (xml_node c = n.first_child(); c; c = NextInOrder(c, n))
    if (Is(c, "w:r")) return c.child("w:rPr");
  return {};
}
inline xml_node LastRunProps(xml_node p) {
  xml_node found;
  // Tells a last run without formatting from a paragraph without runs, since `found` is null in
  // both cases. Only the second falls back to the paragraph mark; an unformatted last run must
  // give null.
  bool any = false;
  for (xml_node c = p.first_child(); c; c = NextInOrder(c, p))
    if (Is(c, "w:r")) {
      // Overwritten at each run, also with null, so formatting of an earlier run does not stand in
      // for the last one's.
      found = c.child("w:rPr");
      any = true;
    }
  if (any) return found;
  return p.child("w:pPr").child("w:rPr");  // the paragraph mark's formatting
}

// A new empty paragraph with the properties of `model` (its section break left out).
inline xml_node NewParagraphLike(xml_node model, xml_node parent, xml_node before, xml_node after) {
  // `before` wins when both anchors are given, and with neither the paragraph goes last in
  // `parent`. An anchor must be a child of `parent`, or pugixml returns a null node.
  xml_node p = before  ? parent.insert_child_before("w:p", before)
               : after ? parent.insert_child_after("w:p", after)
                       : parent.append_child("w:p");
  if (xml_node ppr = model.child("w:pPr")) {
    // The paragraph is still empty, so the copy becomes its first child, where w:pPr belongs. It
    // includes the paragraph mark's w:rPr.
    xml_node copy = p.append_copy(ppr);
    // A w:sectPr here ends a section, so copying it would add a section to the document. The
    // removal touches the copy; `model` keeps its own.
    copy.remove_child("w:sectPr");
  }
  return p;
}

// Values of the w:edit attribute of w:documentProtection. Position matters where an index selects
// the name: 0 is "trackedChanges" and 3 is "readOnly".
inline constexpr const char* kProtection[] = {"trackedChanges", "comments", "forms", "readOnly"};

// The children of w:settings that the schema places before w:documentProtection. A new protection
// element belongs after the last of these that is present and before anything else.
inline constexpr const char* kSettingsBeforeProtection[] = {"w:writeProtection",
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

// Word's failure for a bookmark or table that is not there.
[[noreturn]] inline void NoSuchMember(TextView what) {
  // Raise has to leave by an exception: this function is declared noreturn, and coming back from
  // it would be undefined behaviour.
  Raise(kNoSuchMember, u"The requested member of the collection does not exist: " + Text(what));
}

// Word's failure for a selection operation with nothing selected.
inline void RequireSelection(const Document::Impl& d) {
  // Both ends have to be set; one alone counts as no selection. Code that runs after this call can
  // use either end without testing it again.
  if (!d.first || !d.last)
    Raise(4605, u"This method or property is not available: nothing is selected");
}

}  // namespace vexlan256::platform::docx
