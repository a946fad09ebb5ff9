// The document engine: opening checks, bookmarks, the selection, tables, formats,
// protection and the atomic save.
#include "platform/docx/docx.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/docx/package_fixture.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::platform::docx {
namespace {

using testing::ContentTypes;
using testing::DocumentXml;
using testing::Entries;
using testing::P;
using testing::RootRels;
using testing::StoredZip;
using testing::TemplateBytes;
using testing::TemplateEntries;

// Takes a fragment of body XML, not a whole part. TemplateBytes wraps it into a complete template
// package, so a test body goes through the same FromBytes checks as a real file.
std::unique_ptr<Document> Make(const std::string& body) {
  return Document::FromBytes(TemplateBytes(body));
}

// The search resumes one character after each match, so overlapping matches count too: "aa" in
// "aaa" gives 2. Element names are passed with their closing bracket, as in "<w:tbl>", so that
// "<w:tblPr>" and "<w:tblGrid>" are not counted.
int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
    ++n;
  return n;
}

// In the expected strings below, a paragraph or a table row ends in a line feed and cells are
// parted by tabs. A row of L and new followed by an empty paragraph therefore reads "L\tnew\n\n".
std::string Body(const Document& d) { return ToUtf8(d.BodyText()); }

// --- Opening -----------------------------------------------------------------------

struct BadPackage {
  const char* name;
  std::string bytes;
  const char* why;  // part of the description
  // Rows that leave this out run under the default limits. The last three rows lower one limit
  // each, so that an otherwise good package crosses it.
  Limits limits{};
};

// Each level adds two elements, so Nested(300) puts 600 inside one another. The tags balance,
// which keeps the XML well-formed and leaves the depth as the reason for refusal.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<w:sdt><w:sdtContent>";
    close += "</w:sdtContent></w:sdt>";
  }
  return open + close;
}

// Works on its own copy, so the caller's list can serve many cases. A matching entry is
// overwritten in its place, otherwise a new one is appended. The match is exact:
// "Word/Document.xml" does not match "word/document.xml" and is appended, which is how the
// duplicate_entry case gets two names that differ only in case.
Entries With(Entries e, const std::string& name, const std::string& data) {
  for (auto& [n, d] : e)
    if (n == name) {
      d = data;
      return e;
    }
  e.emplace_back(name, data);
  return e;
}

// Also works on a copy. A name that is not in the list leaves the entries unchanged, so a misspelt
// name would yield a good package.
Entries Without(Entries e, const std::string& name) {
  std::erase_if(e, [&](const auto& p) { return p.first == name; });
  return e;
}

TEST(DocxOpen, RefusesMalformedPackagesWithAClearError) {
  const Entries good = TemplateEntries(P("x"));
  // Each row spoils one thing in a package that is otherwise good, or tightens one limit on it, so
  // the expected words point to the check that must fire. Zero bytes are expected to fail for want
  // of [Content_Types], not as "not a zip".
  const BadPackage cases[] = {
      {"not_a_zip", "plain text, not a package", "not a zip"},
      {"empty", "", "[Content_Types]"},
      {"no_content_types", StoredZip(Without(good, "[Content_Types].xml")), "[Content_Types]"},
      {"no_relationships", StoredZip(Without(good, "_rels/.rels")), "relationships"},
      {"main_part_missing", StoredZip(Without(good, "word/document.xml")), "is missing"},
      {"relationship_climbs_out",
       StoredZip(With(good, "_rels/.rels", RootRels("../../etc/passwd"))), "no main document part"},
      {"spreadsheet",
       StoredZip(With(good, "[Content_Types].xml",
                      ContentTypes("application/vnd.openxmlformats-officedocument."
                                   "spreadsheetml.sheet.main+xml"))),
       "not a Word document"},
      {"broken_xml", StoredZip(With(good, "word/document.xml", "<w:document><w:body>")),
       "not well-formed"},
      {"foreign_root", StoredZip(With(good, "word/document.xml", "<x/>")), "WordprocessingML"},
      {"no_body",
       StoredZip(With(good, "word/document.xml",
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\"/>")),
       "no body"},
      {"parent_path", StoredZip(With(good, "../evil.xml", "x")), "outside the package"},
      {"absolute_path", StoredZip(With(good, "/etc/evil", "x")), "outside the package"},
      {"backslash_path", StoredZip(With(good, "word\\..\\..\\evil", "x")), "outside the package"},
      {"inner_dotdot", StoredZip(With(good, "word/../../evil", "x")), "outside the package"},
      {"duplicate_entry", StoredZip(With(good, "Word/Document.xml", "x")), "appears twice"},
      {"deep_nesting", StoredZip(With(good, "word/document.xml", DocumentXml(Nested(300)))),
       "too deeply"},
      {"too_many_entries", StoredZip(good), "too many entries", Limits{.maxEntries = 2}},
      {"part_too_large", StoredZip(good), "size limit", Limits{.maxPartBytes = 100}},
      {"file_too_large", StoredZip(good), "too large", Limits{.maxPackageBytes = 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Reaching the next line means that nothing was thrown. ADD_FAILURE records that without
      // leaving the loop, so the remaining cases still run.
      Document::FromBytes(c.bytes, c.limits);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::Library);
      // The error number is the same for all these refusals, so the wording is what tells one
      // check from another.
      EXPECT_NE(ToUtf8(e.description).find(c.why), std::string::npos) << ToUtf8(e.description);
    }
  }
}

// A part that unpacks to far more than its packed size (a zip bomb) is refused before
// the whole of it is held, whatever its directory entry claims.
TEST(DocxOpen, RefusesAZipBomb) {
  auto d = Make(P("<w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:bookmarkEnd w:id=\"1\"/>"));
  // 4u << 20 is 4,194,304 letters, one byte each in UTF-8. The engine's own save packs them, so
  // the test needs no hand-made compressed data.
  d->SetBookmarkText(u"b", Text(4u << 20, u'a'));
  std::string bomb = d->SaveToBytes();
  // Guards the premise: if the save stopped compressing, the package would be no bomb. Below
  // 100,000 bytes the text alone unpacks to more than 41 times the size of the package.
  ASSERT_LT(bomb.size(), 100000u);
  try {
    Document::FromBytes(bomb);
    ADD_FAILURE() << "opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::Library);
    EXPECT_NE(ToUtf8(e.description).find("ratio"), std::string::npos);
  }
  // The same bytes open once the ratio limit is raised to 1,048,576, so the refusal above came
  // from the ratio and not from damage or from another limit.
  EXPECT_NO_THROW(Document::FromBytes(bomb, Limits{.maxRatio = 1u << 20}));
}

// A missing template, a folder, a FIFO (which must not hold the call) and a name with a
// NUL in it (which must not open the file named by the part before the NUL) are refused.
TEST(DocxOpen, TemplatePathsThatAreNotFiles) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() /
             ("vexlan256-docx-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string fifo = (dir / "pipe.dotx").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // This file has to exist and be a good template: if the path with the NUL were cut short at it,
  // the open would succeed and the case would fail.
  std::string real = (dir / "t.dotx").string();
  testing::WriteFile(real, TemplateBytes(P("x")));
  struct Case {
    std::string path;
    // A missing file gives 53, a folder or a FIFO 75, and a name with a NUL 52. The last path is
    // built with an explicit length of 5, because a plain literal would end at its leading NUL and
    // add nothing.
    int number;
  } cases[] = {{"/nonexistent/folder/t.dotx", 53},
               {dir.string(), 75},
               {fifo, 75},
               {real + std::string("\0.txt", 5), 52}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      // Nothing ever writes to the FIFO, so an ordinary blocking open for reading would wait
      // forever. A regression there shows up as a hung test, not as a failed expectation.
      Document::Open(c.path);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.number, c.number);
    }
  }
  std::filesystem::remove_all(dir);
}

// The saved package is a document: the main part's content type is switched, the other
// parts are carried over, and the package opens again.
TEST(DocxSave, TemplateBecomesADocument) {
  Entries e = TemplateEntries(P("Hello"));
  // The length, 3 control bytes plus 6 letters, is given explicitly because the data starts with a
  // NUL. It shows that a part the engine has no use for is carried over byte for byte.
  e.emplace_back("word/media/note.bin", std::string("\0\1\2binary", 9));
  auto d = Document::FromBytes(StoredZip(e));
  auto again = Document::FromBytes(d->SaveToBytes());
  std::string types = again->PartXml("[Content_Types].xml");
  EXPECT_NE(types.find("wordprocessingml.document.main+xml"), std::string::npos);
  EXPECT_EQ(types.find("template.main+xml"), std::string::npos);
  EXPECT_EQ(again->PartXml("word/media/note.bin"), std::string("\0\1\2binary", 9));
  EXPECT_EQ(Body(*again), "Hello\n");
}

// A main part written in UTF-16 (allowed in a package) is saved in UTF-8, and its
// declaration must then say UTF-8, or readers refuse the part.
TEST(DocxSave, Utf16MainPartIsSavedAsUtf8) {
  std::string xml = DocumentXml(P("Hello"));
  // 16 is the length of encoding="UTF-8" with its quotes. The declaration has to be changed while
  // the text is still one byte per character, since the search would not find it after the
  // widening below.
  xml.replace(xml.find("encoding=\"UTF-8\""), 16, "encoding=\"UTF-16\"");
  // The byte order mark for little-endian UTF-16. The loop then writes each character as its own
  // byte followed by a zero byte, which is correct only because this XML is plain ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : xml) utf16 += std::string{c, '\0'};
  auto d = Document::FromBytes(StoredZip(With(TemplateEntries(""), "word/document.xml", utf16)));
  auto again = Document::FromBytes(d->SaveToBytes());
  std::string saved = again->PartXml("word/document.xml");
  EXPECT_EQ(saved.find("UTF-16"), std::string::npos) << saved.substr(0, 80);
  EXPECT_NE(saved.find("encoding=\"UTF-8\""), std::string::npos);
  EXPECT_EQ(Body(*again), "Hello\n");
}

// --- Bookmarks ---------------------------------------------------------------------

struct BookmarkCase {
  const char* name;
  std::string body;
  const char16_t* value;
  std::string text;  // body text after filling
  std::string xml;   // must appear in the main part ("" = no check)
  // Must not appear in the main part; empty means no check. It catches leftovers, such as the
  // italics of a second run whose text was replaced.
  std::string notXml = "";
};

// The start and end markers are paired by their id, 7, so both constants must change together.
// Cases place them inside a paragraph, across several, or around a whole one.
const std::string kS = "<w:bookmarkStart w:id=\"7\" w:name=\"Mark\"/>";
const std::string kE = "<w:bookmarkEnd w:id=\"7\"/>";

TEST(DocxBookmarks, TextReplacesTheContentAndKeepsTheFirstRunsFormat) {
  // Some rows hold a rule worth knowing. A CR LF pair is one break and a lone CR is also one, so
  // the address value gives three lines. U+0001 and U+FFFF cannot stand in XML and come back as
  // U+FFFD, bytes EF BF BD. A bookmark that spans three paragraphs leaves them merged into one.
  const BookmarkCase cases[] = {
      {"one_run",
       "<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" + kS +
           "<w:r><w:t>NAME</w:t></w:r>" + kE + "<w:r><w:t>,</w:t></w:r></w:p>",
       u"Ann", "Dear Ann,\n", ""},
      {"runs_of_different_format",
       "<w:p>" + kS +
           "<w:r><w:rPr><w:b/></w:rPr><w:t>AB</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>CD</w:t></"
           "w:r>" +
           kE + "</w:p>",
       u"X", "X\n", "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">X</w:t></w:r>",
       "<w:i/>"},
      {"across_paragraphs",
       "<w:p><w:r><w:t xml:space=\"preserve\">head </w:t></w:r>" + kS +
           "<w:r><w:t>one</w:t></w:r></w:p>" + P("two") + "<w:p><w:r><w:t>three</w:t></w:r>" + kE +
           "<w:r><w:t xml:space=\"preserve\"> tail</w:t></w:r></w:p>",
       u"X", "head X tail\n", ""},
      {"in_a_table_cell",
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>L</w:t></w:r></w:p></w:tc><w:tc><w:p>" + kS +
           "<w:r><w:t>old</w:t></w:r>" + kE + "</w:p></w:tc></w:tr></w:tbl>" + P(""),
       u"new", "L\tnew\n\n", ""},
      {"empty_bookmark_takes_the_format_before",
       "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>A</w:t></w:r>" + kS + kE + "</w:p>", u"B", "AB\n",
       "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">B</w:t></w:r>"},
      {"line_ends_become_breaks", "<w:p>" + kS + kE + "</w:p>", u"12 High St\r\nLeeds\rLS1",
       "12 High St\nLeeds\nLS1\n", "<w:br/>"},
      {"around_a_whole_paragraph", kS + P("old") + kE + P("next"), u"new", "new\nnext\n", ""},
      {"xml_unsafe_characters", "<w:p>" + kS + kE + "</w:p>", u"a\x01<b>&\xFFFF",
       "a\xEF\xBF\xBD<b>&\xEF\xBF\xBD\n", "&lt;b&gt;&amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Make(c.body);
    d->SetBookmarkText(u"Mark", c.value);
    EXPECT_EQ(Body(*d), c.text);
    // Taken before the bookmark is filled a second time below, so the XML checks see the case's
    // own value.
    std::string xml = d->PartXml("word/document.xml");
    if (!c.xml.empty()) {
      EXPECT_NE(xml.find(c.xml), std::string::npos) << xml;
    }
    if (!c.notXml.empty()) {
      EXPECT_EQ(xml.find(c.notXml), std::string::npos) << xml;
    }
    // The bookmark stays around the value, so it can be filled again.
    d->SetBookmarkText(u"MARK", u"again");
    // The second filling must replace the first value, not add to it, and it used the name in
    // another case.
    EXPECT_EQ(d->BookmarkText(u"Mark"), u"again");
    // The filled package opens again.
    EXPECT_NO_THROW(Document::FromBytes(d->SaveToBytes()));
  }
}

TEST(DocxBookmarks, NamesCompareWithoutCaseAndAMissingOneRaises) {
  auto d = Make("<w:p>" + kS + kE + "</w:p>");
  EXPECT_TRUE(d->BookmarkExists(u"mARK"));
  EXPECT_FALSE(d->BookmarkExists(u"Other"));
  try {
    d->SetBookmarkText(u"Other", u"x");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 5941);
  }
  d->SetBookmarkText(u"Mark", u"a\r\nb");
  // The break stored in the document reads back as CR LF, so a value with such line ends survives
  // the round trip.
  EXPECT_EQ(d->BookmarkText(u"Mark"), u"a\r\nb");
}

// --- Selection and tables ------------------------------------------------------------

const std::string kStatementBody =
    P("Intro") +
    "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"CPDStatement\"/><w:bookmarkEnd "
    "w:id=\"1\"/></w:p>";

// Three conversions in a row make one table of 2, 4 and 4 cells: each new table comes
// directly after the last and joins it.
TEST(DocxSelection, AdjacentConversionsJoinOneTable) {
  // Each round follows the same order: MoveDown and EndOf bring the selection to the paragraph
  // below, InsertAfter puts the text there, and ConvertToTable turns it into cells. Without the
  // move, the next text would not land directly below the table, and the rows could not join.
  auto d = Make(kStatementBody);
  d->SelectBookmark(u"CPDStatement");
  d->InsertParagraphBefore();
  d->MoveDown();
  d->EndOf();
  d->InsertAfter(u"Period Name:|Year one");
  TableRef first = d->ConvertToTable(u"|");
  d->MoveDown();
  d->EndOf();
  d->InsertAfter(u"Start:|01 Jan 2024|End:|31 Dec 2024");
  d->ConvertToTable(u"|");
  d->MoveDown();
  d->EndOf();
  d->InsertAfter(u"Value:|20|Grade:|Merit");
  TableRef joined = d->ConvertToTable(u"|");
  // Joining keeps the index of the table already there, so a reference taken before the join still
  // names the right table.
  EXPECT_EQ(joined.index, first.index);
  EXPECT_EQ(Body(*d),
            "Intro\n\n\nPeriod Name:\tYear one\nStart:\t01 Jan 2024\tEnd:\t31 Dec 2024\n"
            "Value:\t20\tGrade:\tMerit\n\n");
  std::string xml = d->PartXml("word/document.xml");
  EXPECT_EQ(Count(xml, "<w:tbl>"), 1);
  EXPECT_EQ(Count(xml, "<w:tr>"), 3);
  EXPECT_TRUE(d->BookmarkExists(u"CPDStatement"));
  // Rows and columns count from 1, so these are the cells "Period Name:", "End:" and "Grade:". The
  // first pair is spelled out because the element type of the list is deduced from it.
  for (auto [row, col] : {std::pair{1, 1}, {2, 3}, {3, 3}}) d->SetCellBold(joined, row, col, true);
  try {
    d->SetCellBold(joined, 1, 3, true);  // the first row has two cells
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 5941);
  }
  // The string fetched earlier is a copy from before the cells were made bold, so it has to be
  // read again.
  xml = d->PartXml("word/document.xml");
  // Three cells times two marks each. The count also shows that the refused call for row 1, column
  // 3 changed nothing.
  EXPECT_EQ(Count(xml, "<w:b/>"), 6);  // runs and paragraph marks of three cells
  EXPECT_NO_THROW(Document::FromBytes(d->SaveToBytes()));
}

// Several paragraphs become rows and short rows get empty cells; the paragraph left by
// a final line end stays below the table, and a table made in it joins the one above.
TEST(DocxSelection, ParagraphsBecomeRowsPaddedToTheLongest) {
  auto d = Make(kStatementBody);
  d->SelectBookmark(u"CPDStatement");
  d->MoveDown();
  d->EndOf();
  // Two line ends make three paragraphs: a|b|c, d, and an empty one. The longest row has three
  // cells, so d gets two empty ones and reads "d\t\t".
  d->InsertAfter(u"a|b|c\r\nd\r\n");
  d->ConvertToTable(u"|");
  EXPECT_EQ(Body(*d), "Intro\n\na\tb\tc\nd\t\t\n\n");
  d->MoveDown();
  d->EndOf();
  d->InsertAfter(u"e|f");
  d->ConvertToTable(u"|");
  // The joined row keeps its two cells: padding works within one conversion and does not reach
  // across the rows of the table it joins.
  EXPECT_EQ(Body(*d), "Intro\n\na\tb\tc\nd\t\t\ne\tf\n\n");
  EXPECT_EQ(Count(d->PartXml("word/document.xml"), "<w:tbl>"), 1);
}

TEST(DocxTables, FormatsGiveBordersShadingAndHeadingFont) {
  struct Case {
    int format;
    // A case names just the flag it turns off; the others keep their defaults.
    TableFormatFlags flags;
    std::vector<std::string> present, absent;
  };
  // The strings are searched in the whole main part, not just in the table. Format 20 is tried
  // three ways: as it is, without colour, where the fill 000080 becomes the grey 0E0E0E and the
  // text stays white, and without shading, where the fill goes and 000080 is found on the border.
  const Case cases[] = {
      {0, {}, {"<w:top w:val=\"nil\""}, {"w:fill=", "<w:tblHeader/>"}},
      {16, {}, {"<w:insideV w:val=\"single\"", "<w:tblHeader/>", "<w:b/>"}, {"w:fill="}},
      {18, {}, {"w:fill=\"C0C0C0\""}, {}},
      {20, {}, {"w:fill=\"000080\"", "<w:color w:val=\"FFFFFF\"/>"}, {}},
      {20, {.color = false}, {"w:fill=\"0E0E0E\"", "<w:color w:val=\"FFFFFF\"/>"}, {"000080"}},
      {20,
       {.shading = false},
       {"<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000080\""},
       {"w:fill="}},
      {2, {}, {"<w:insideH w:val=\"single\"", "<w:left w:val=\"nil\""}, {}},
      {16,
       {.borders = false},
       {"<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\""},
       {"w:color=\"000000\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    auto d = Make(kStatementBody);
    d->SelectBookmark(u"CPDStatement");
    d->EndOf();
    // Two rows, so that a format with a heading row has both a heading and a plain row to work on.
    d->InsertAfter(u"Name|Value\r\nx|1");
    TableRef t = d->ConvertToTable(u"|");
    d->AutoFormat(t, c.format, c.flags);
    std::string xml = d->PartXml("word/document.xml");
    for (const auto& s : c.present) EXPECT_NE(xml.find(s), std::string::npos) << s << "\n" << xml;
    for (const auto& s : c.absent) EXPECT_EQ(xml.find(s), std::string::npos) << s << "\n" << xml;
  }
  auto d = Make(kStatementBody);
  d->SelectBookmark(u"CPDStatement");
  TableRef t = d->ConvertToTable(u"|");
  // The nearest values on either side of the valid range, 0 to kLastTableFormat.
  for (int bad : {-1, kLastTableFormat + 1}) {
    try {
      d->AutoFormat(t, bad, {});
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.number, 5);
    }
  }
}

// A table made in a table cell (a statement bookmark inside a layout table) keeps
// within the cell, as made and as fitted, instead of taking the page's width.
TEST(DocxTables, TableInACellKeepsWithinTheCell) {
  auto d = Make(
      "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
      "w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\" "
      "w:type=\"dxa\"/></w:tcPr><w:p><w:bookmarkStart w:id=\"1\" "
      "w:name=\"CPDStatement\"/><w:bookmarkEnd w:id=\"1\"/></w:p></w:tc></w:tr></w:tbl>" +
      P("after"));
  d->SelectBookmark(u"CPDStatement");
  d->EndOf();
  d->InsertAfter(u"1|A long description of a course that needs room to breathe on the page");
  TableRef t = d->ConvertToTable(u"|");
  // Adds up the column widths of the inner table. The outer grid comes first in the XML, so the
  // search for the second one starts a character after it. The + 5 skips w:w=" and stoi stops at
  // the closing quote. If no inner grid is found, the loop does not run and the sum is 0.
  auto innerWidth = [&] {
    std::string xml = d->PartXml("word/document.xml");
    std::size_t grid = xml.find("<w:tblGrid>", xml.find("<w:tblGrid>") + 1);
    std::size_t end = xml.find("</w:tblGrid>", grid);
    int sum = 0;
    for (std::size_t at = xml.find("w:w=\"", grid); at < end; at = xml.find("w:w=\"", at + 1))
      sum += std::stoi(xml.substr(at + 5));
    return sum;
  };
  // Rules out the 0 that innerWidth gives when there is no inner grid, which would otherwise pass
  // the upper bound.
  EXPECT_GT(innerWidth(), 0);
  EXPECT_LE(innerWidth(), 3000);
  d->AutoFitContent(t);
  // The long text needs room, so a fit that shrank the table to almost nothing would be as wrong
  // as one wider than the cell's 3000.
  EXPECT_GT(innerWidth(), 1000);
  EXPECT_LE(innerWidth(), 3000);
}

// Fitting gives a narrow column to short values and the room to the long ones, within
// the page's text width.
TEST(DocxTables, AutoFitFollowsTheContent) {
  auto d = Make(kStatementBody);
  d->SelectBookmark(u"CPDStatement");
  d->EndOf();
  d->InsertAfter(u"1|A long description of a course that needs room to breathe on the page");
  TableRef t = d->ConvertToTable(u"|");
  d->AutoFitContent(t);
  std::string xml = d->PartXml("word/document.xml");
  std::size_t grid = xml.find("<w:tblGrid>");
  int w1 = std::stoi(xml.substr(xml.find("w:w=\"", grid) + 5));
  std::size_t second = xml.find("<w:gridCol", xml.find("<w:gridCol", grid) + 1);
  int w2 = std::stoi(xml.substr(xml.find("w:w=\"", second) + 5));
  EXPECT_LT(w1, 1000);
  // The ratio is tested instead of exact widths, which would tie the test to the way text is
  // measured. With a first column of 500, the second must exceed 2000.
  EXPECT_GT(w2, 4 * w1);
  // The page width less its margins leaves 9026 for both columns together.
  EXPECT_LE(w1 + w2, 11906 - 2880);
  EXPECT_NE(xml.find("<w:tblLayout w:type=\"autofit\"/>"), std::string::npos);
}

// --- Protection and saving -------------------------------------------------------------

TEST(DocxProtect, EnforcedProtectionInSchemaOrder) {
  Entries e = TemplateEntries(P("x"));
  // Relies on the content types being the first entry that TemplateEntries returns. They must
  // declare the settings part that is added below.
  e[0].second = ContentTypes(testing::kTemplateType,
                             "<Override PartName=\"/word/settings.xml\" "
                             "ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>");
  e.emplace_back("word/_rels/document.xml.rels",
                 "<Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"r1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                 "settings\" Target=\"settings.xml\"/></Relationships>");
  // The part already holds a protection element, not enforced and between two neighbours. Protect
  // has to replace it in that spot, since the schema fixes the order of these elements.
  e.emplace_back("word/settings.xml",
                 "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                 "main\"><w:zoom w:percent=\"100\"/><w:documentProtection w:edit=\"comments\"/>"
                 "<w:defaultTabStop w:val=\"720\"/></w:settings>");
  // The position in this array is the number given to Protect: 0 for trackedChanges up to 3 for
  // readOnly.
  const char* edits[] = {"trackedChanges", "comments", "forms", "readOnly"};
  for (int type = 0; type < 4; ++type) {
    auto d = Document::FromBytes(StoredZip(e));
    d->Protect(type);
    std::string s = Document::FromBytes(d->SaveToBytes())->PartXml("word/settings.xml");
    // Searching for both neighbours in one string checks the value, the enforcement and the
    // position at once.
    EXPECT_NE(s.find(std::string("<w:zoom w:percent=\"100\"/><w:documentProtection w:edit=\"") +
                     edits[type] + "\" w:enforcement=\"1\"/><w:defaultTabStop"),
              std::string::npos)
        << s;
    // The element closes itself, so its name appears once. A second match would mean that the old
    // element was left beside the new one.
    EXPECT_EQ(Count(s, "documentProtection"), 1);
  }
  auto d = Document::FromBytes(StoredZip(e));
  try {
    // 4 is the first number past the four kinds of protection.
    d->Protect(4);
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_EQ(err.number, 5);
  }
}

// A package without settings gets a settings part, its relationship and content type.
TEST(DocxProtect, PackageWithoutSettingsGetsThePart) {
  auto d = Make(P("x"));
  d->Protect(3);
  auto again = Document::FromBytes(d->SaveToBytes());
  // A new part needs three things that agree: the part itself, a relationship from the main part
  // that leads to it, and its content type. Each is checked in the saved package.
  EXPECT_NE(again->PartXml("word/settings.xml").find("w:edit=\"readOnly\""), std::string::npos);
  EXPECT_NE(again->PartXml("word/_rels/document.xml.rels").find("settings.xml"), std::string::npos);
  EXPECT_NE(again->PartXml("[Content_Types].xml").find("/word/settings.xml"), std::string::npos);
  again->Protect(2);  // the new part is found again, not made twice
  // A second settings part under the same name would be refused here, because opening rejects an
  // entry that appears twice.
  EXPECT_NO_THROW(Document::FromBytes(again->SaveToBytes()));
}

// Gives each test an empty folder of its own, named after the process and the test, and removes it
// afterwards. Anything found in it beyond the test's own files was left there by the save.
class DocxSaveAs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vexlan256-docx-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Counts the top level of the folder only, so "sub" with "inner" inside counts as one. Within
  // these tests the name means this method and hides the Entries type used elsewhere.
  int Entries() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir_),
                                          std::filesystem::directory_iterator()));
  }
  std::filesystem::path dir_;
};

TEST_F(DocxSaveAs, ReplacesTheFileWhole) {
  std::string path = (dir_ / "out.docx").string();
  // The old contents are not a package, so opening the path afterwards proves that the file was
  // replaced.
  testing::WriteFile(path, "old contents");
  Make(P("new"))->SaveAs(path);
  EXPECT_EQ(Body(*Document::Open(path)), "new\n");
  EXPECT_EQ(Entries(), 1);  // no temporary file left
}

// A save that cannot complete raises and leaves the target and its folder as they were.
TEST_F(DocxSaveAs, FailuresLeaveNothingBehind) {
  // The inner folder makes "sub" non-empty, so the check after the loop can show that a save aimed
  // at a folder did not clear it.
  std::filesystem::create_directories(dir_ / "sub" / "inner");
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {(dir_ / "missing" / "out.docx").string(), 76},
      {(dir_ / "sub").string(), 75},
      {"", 75},
      {(dir_ / "out.docx").string() + std::string("\0.txt", 5), 52},  // not out.docx
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      Make(P("x"))->SaveAs(c.path);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.number, c.number);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "sub" / "inner"));
  // Just "sub" remains: no temporary file, and no out.docx made from the path with the NUL.
  EXPECT_EQ(Entries(), 1);
}

// A write that fails half-way (the file size limit stops it) leaves the old file whole
// and no temporary file behind.
TEST_F(DocxSaveAs, WriteFailingHalfWayKeepsTheOldFile) {
  std::string path = (dir_ / "out.docx").string();
  testing::WriteFile(path, "old contents");
  std::string noise;  // letters that do not compress, so the package outgrows the limit
  // A fixed start value gives the same letters in every run, and unsigned overflow wraps by
  // definition. 20,000 letters are ten times the limit of 2000 bytes set below.
  for (unsigned x = 1; noise.size() < 20000;)
    noise += static_cast<char>('a' + (x = x * 1103515245u + 12345u) % 26);
  auto d = Make(P(noise));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
  // write fail with an error that SaveAs can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowers the soft limit only. The hard limit stays, so the old value can be put back without
  // privileges.
  small.rlim_cur = 2000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int number = 0;
  try {
    d->SaveAs(path);
  } catch (const Error& e) {
    // The number is kept and compared later, once the limit and the handler are restored, so that
    // the test's own output is not written under the small limit. If nothing is thrown it stays 0
    // and the check fails.
    number = e.number;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(number, 75);
  std::ifstream in(path);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "old contents");
  EXPECT_EQ(Entries(), 1);
}

}  // namespace
}  // namespace vexlan256::platform::docx
