// The document engine on broken packages: opening arbitrary bytes either works or
// raises Error, never crashes; a package that opened survives the statement's
// operations, and what it saves opens again.
//
// Input: first byte even - the rest is a package (zip); odd - the rest is the main
// part's XML, packed into an otherwise valid template, so the XML side gets deep too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/platform/docx/package_fixture.hpp"
#include "platform/docx/docx.hpp"
#include "vexlan256/error.hpp"

using vexlan256::Error;
using vexlan256::Text;
using vexlan256::platform::docx::Document;
using vexlan256::platform::docx::Limits;

namespace {

// Small limits keep each run fast; the checks are the same as with the defaults.
const Limits kLimits{.maxPackageBytes = 1u << 20,
                     .maxPartBytes = 1u << 20,
                     .maxTotalBytes = 4u << 20,
                     .maxEntries = 64,
                     .maxRatio = 200,
                     .maxXmlDepth = 64};

void Exercise(Document& d, std::uint8_t ops) {
  for (const char16_t* name : {u"CPDStatement", u"Mark", u"a"}) {
    if (!d.BookmarkExists(name)) continue;
    d.SetBookmarkText(name, u"line one\r\nline two|x");
    (void)d.BookmarkText(name);
    d.SetBookmarkText(name, u"");
    d.SelectBookmark(name);
    d.InsertParagraphBefore();
    d.MoveDown();
    d.EndOf();
    d.InsertAfter(u"Period Name:|p");
    auto t = d.ConvertToTable(u"|");
    d.MoveDown();
    d.EndOf();
    d.InsertAfter(u"Start:|a|End:|b\r\nc|d\r\n");
    t = d.ConvertToTable(u"|");
    d.AutoFitContent(t);
    d.AutoFormat(t, ops % 43, {.color = (ops & 1) != 0, .headingRows = (ops & 2) != 0});
    d.SetCellBold(t, 1, 1, true);
  }
  d.Protect(ops % 4);
  (void)d.BodyText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string package = (data[0] & 1)
                            ? vexlan256::testing::StoredZip(
                                  {{"[Content_Types].xml", vexlan256::testing::ContentTypes()},
                                   {"_rels/.rels", vexlan256::testing::RootRels()},
                                   {"word/document.xml", rest}})
                            : rest;
  std::unique_ptr<Document> d;
  try {
    d = Document::FromBytes(package, kLimits);
  } catch (const Error&) {
    return 0;
  }
  try {
    Exercise(*d, data[0]);
  } catch (const Error&) {
    // A refused operation (a cell that does not exist, ...) is an answer, not a fault.
  }
  std::string saved = d->SaveToBytes();
  // What the engine wrote must open again (with room for the settings part it may have
  // added and the tables it nested).
  Limits reopen = kLimits;
  reopen.maxEntries += 8;
  reopen.maxXmlDepth += 32;
  try {
    Document::FromBytes(saved, reopen);
  } catch (const Error&) {
    std::abort();
  }
  return 0;
}
