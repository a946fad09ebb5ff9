// The document side of the engine: bookmarks, the selection and protection, on the
// parsed main part (tables and their formats: tables.cpp).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/docx/internal.hpp"
#include "platform/docx/xml_nodes.hpp"

namespace vexlan256::platform::docx {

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
