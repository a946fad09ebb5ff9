// Class `WordDoc`: its dispatch table and members; the work is in worddoc/.
#include "vexlan256/worddoc.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"
#include "classes/struct_args.hpp"
#include "platform/eventlog/eventlog.hpp"
#include "worddoc/statement.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& WordDocClass() {
  static const ClassInfo info = [] {
    using T = VarType;
    using W = WordDoc;
    ClassBuilder<W> b(u"WordDoc", u"{1070BCF2-CE67-41AD-99E0-2892FADE8359}",
                      u"{897F2215-C2B8-4461-A959-876931BA9E11}");
    b.Property(u"DNSConnectionString", T::String, FieldGet(&W::DNSConnectionString),
               FieldLet(&W::DNSConnectionString));
    b.Property(u"IndProgrammeRef", T::Long, FieldGet(&W::IndProgrammeRef),
               FieldLet(&W::IndProgrammeRef));
    b.Property(u"WordTableFormat", T::Integer, FieldGet(&W::WordTableFormat),
               FieldLet(&W::WordTableFormat));
    b.Property(u"ErrNo", T::String, FieldGet(&W::ErrNo), FieldLet(&W::ErrNo));
    b.Property(u"ErrDesc", T::String, FieldGet(&W::ErrDesc), FieldLet(&W::ErrDesc));

    RefMethod(b, u"AddSqlBookMark", {u"sqlStatement"}, T::Empty, &W::AddSqlBookMark);
    using G = GenerateCPDDocumentArgs;
    StructMethod<W, G, bool>(b, u"GenerateCPDDocument",
                             {{u"templateName", &G::templateName, false},
                              {u"saveName", &G::saveName, false},
                              {u"connectionString", &G::connectionString},
                              {u"protectDoc", &G::protectDoc}},
                             T::Boolean, &W::GenerateCPDDocument);
    RefMethod(b, u"SetOptions", {u"templateName"}, T::Boolean, &W::SetOptions);
    using C = ClearOptionsArgs;
    StructMethod<W, C, bool>(b, u"ClearOptions",
                             {{u"saveName", &C::saveName, false}, {u"protectDoc", &C::protectDoc}},
                             T::Boolean, &W::ClearOptions);
    RefMethod(b, u"AddBookmarkField", {u"bookName", u"bookValue"}, T::Boolean,
              &W::AddBookmarkField);
    using R = ReturnAddressArgs;
    StructMethod<W, R, Variant>(b, u"ReturnAddress",
                                {{u"LocationRef", &R::LocationRef, false},
                                 {u"AddressDeliminator", &R::AddressDeliminator, false},
                                 {u"connectionString", &R::connectionString}},
                                T::Variant, &W::ReturnAddress);
    return b.Build();
  }();
  return info;
}

const ClassInfo& WordDoc::Class() const { return WordDocClass(); }

struct WordDoc::Engine : worddoc::Session {};

void WordDoc::AddSqlBookMark(Text& sqlStatement) {
  if (statementCount_ < 0 || statementCount_ >= static_cast<std::int16_t>(statements_.size()))
    Raise(err::SubscriptOutOfRange);
  statements_[static_cast<std::size_t>(statementCount_)] = sqlStatement;
  ++statementCount_;
}

bool WordDoc::GenerateCPDDocument(GenerateCPDDocumentArgs& a) {
  bool result = true;
  try {
    if (!a.connectionString.empty()) DNSConnectionString = a.connectionString;
    if (!SetOptions(a.templateName)) result = false;
    if (statementCount_ > 0) RunSqlBookmarks();
    if (IndProgrammeRef > 0 && !BuildStatement()) result = false;
    ClearOptionsArgs c{.saveName = a.saveName, .protectDoc = a.protectDoc};
    if (!ClearOptions(c)) result = false;
  } catch (const Error& e) {
    ErrNo = ToText(e.number);
    ErrDesc = e.description;
    engine_.reset();  // the engine ends without saving
    return false;
  } catch (const std::bad_alloc&) {
    ErrNo = ToText(7);
    ErrDesc = StandardDescription(7);
    engine_.reset();
    return false;
  }
  return result;
}

bool WordDoc::SetOptions(Text& templateName) {
  auto session = worddoc::OpenTemplate(templateName);
  auto engine = std::make_shared<Engine>();
  engine->document = std::move(session->document);
  engine_ = std::move(engine);
  return true;
}

bool WordDoc::ClearOptions(ClearOptionsArgs& a) {
  if (a.protectDoc) worddoc::Protect(engine_.get(), *a.protectDoc);
  try {
    worddoc::Save(engine_.get(), a.saveName);
    engine_.reset();
    return true;
  } catch (const Error& e) {
    // The caller reads why from ErrNo and ErrDesc; the system log gets the notice too.
    ErrNo = ToText(e.number);
    ErrDesc = e.description;
    platform::WriteEvent(platform::EventKind::Error,
                         u"Word Error: " + ToText(e.number) + u": " + e.description);
    engine_.reset();
    return false;
  }
}

bool WordDoc::AddBookmarkField(Text& bookName, Text& bookValue) {
  return worddoc::FillBookmark(engine_.get(), bookName, bookValue);
}

Variant WordDoc::ReturnAddress(ReturnAddressArgs& a) {
  if (!a.connectionString.empty()) DNSConnectionString = a.connectionString;
  return Variant(worddoc::PostalAddress(DNSConnectionString, a.LocationRef, a.AddressDeliminator));
}

void WordDoc::RunSqlBookmarks() {
  for (std::int16_t i = 0; i < statementCount_; ++i)
    FillBookmarksFromSql(statements_[static_cast<std::size_t>(i)], Text());
}

void WordDoc::FillBookmarksFromSql(const Text& sql, const Text& connectionString) {
  if (!connectionString.empty()) DNSConnectionString = connectionString;
  worddoc::FillBookmarksFromSql(engine_.get(), sql, DNSConnectionString);
}

bool WordDoc::BuildStatement() {
  return worddoc::WriteStatement(engine_.get(), DNSConnectionString, IndProgrammeRef,
                                 WordTableFormat);
}

void WordDoc::WriteCourseTable(const Text& courseText) {
  worddoc::WriteCourseTable(engine_.get(), courseText, WordTableFormat);
}

}  // namespace vexlan256
