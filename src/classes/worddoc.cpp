// Class `WordDoc`: its dispatch table and public fields.
#include "vexlan256/worddoc.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& WordDocClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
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

    b.Method(u"AddSqlBookMark", {P{u"sqlStatement", T::String}}, T::Empty, [](W& self, Args& a) {
      auto sql = Read<Text>(a[0]);
      self.AddSqlBookMark(sql);
      WriteBack(a, 0, sql);
      return Variant();
    });
    b.Method(u"GenerateCPDDocument",
             {P{u"templateName", T::String}, P{u"saveName", T::String},
              P{u"connectionString", T::String, true}, P{u"protectDoc", T::Byte, true}},
             T::Boolean, [](W& self, Args& a) {
               GenerateCPDDocumentArgs x{.templateName = Read<Text>(a[0]),
                                         .saveName = Read<Text>(a[1])};
               ReadOptional(a[2], x.connectionString);
               ReadOptional(a[3], x.protectDoc);
               bool result = self.GenerateCPDDocument(x);
               WriteBack(a, 0, x.templateName);
               WriteBack(a, 1, x.saveName);
               WriteBack(a, 2, x.connectionString);
               WriteBack(a, 3, x.protectDoc);
               return Variant(result);
             });
    b.Method(u"SetOptions", {P{u"templateName", T::String}}, T::Boolean, [](W& self, Args& a) {
      auto templateName = Read<Text>(a[0]);
      bool result = self.SetOptions(templateName);
      WriteBack(a, 0, templateName);
      return Variant(result);
    });
    b.Method(u"ClearOptions", {P{u"saveName", T::String}, P{u"protectDoc", T::Byte, true}},
             T::Boolean, [](W& self, Args& a) {
               ClearOptionsArgs x{.saveName = Read<Text>(a[0])};
               ReadOptional(a[1], x.protectDoc);
               bool result = self.ClearOptions(x);
               WriteBack(a, 0, x.saveName);
               WriteBack(a, 1, x.protectDoc);
               return Variant(result);
             });
    b.Method(u"AddBookmarkField", {P{u"bookName", T::String}, P{u"bookValue", T::String}},
             T::Boolean, [](W& self, Args& a) {
               auto bookName = Read<Text>(a[0]);
               auto bookValue = Read<Text>(a[1]);
               bool result = self.AddBookmarkField(bookName, bookValue);
               WriteBack(a, 0, bookName);
               WriteBack(a, 1, bookValue);
               return Variant(result);
             });
    b.Method(u"ReturnAddress",
             {P{u"LocationRef", T::Long}, P{u"AddressDeliminator", T::String},
              P{u"connectionString", T::String, true}},
             T::Variant, [](W& self, Args& a) {
               ReturnAddressArgs x{.LocationRef = Read<std::int32_t>(a[0]),
                                   .AddressDeliminator = Read<Text>(a[1])};
               ReadOptional(a[2], x.connectionString);
               Variant result = self.ReturnAddress(x);
               WriteBack(a, 0, x.LocationRef);
               WriteBack(a, 1, x.AddressDeliminator);
               WriteBack(a, 2, x.connectionString);
               return result;
             });
    return b.Build();
  }();
  return info;
}

const ClassInfo& WordDoc::Class() const { return WordDocClass(); }

// Built with the document engine; until then they raise 445.
void WordDoc::AddSqlBookMark(Text&) { NotYetSupported(); }
bool WordDoc::GenerateCPDDocument(GenerateCPDDocumentArgs&) { NotYetSupported(); }
bool WordDoc::SetOptions(Text&) { NotYetSupported(); }
bool WordDoc::ClearOptions(ClearOptionsArgs&) { NotYetSupported(); }
bool WordDoc::AddBookmarkField(Text&, Text&) { NotYetSupported(); }
Variant WordDoc::ReturnAddress(ReturnAddressArgs&) { NotYetSupported(); }
void WordDoc::RunSqlBookmarks() { NotYetSupported(); }
void WordDoc::FillBookmarksFromSql(const Text&, const Text&) { NotYetSupported(); }
bool WordDoc::BuildStatement() { NotYetSupported(); }
void WordDoc::WriteCourseTable(const Text&) { NotYetSupported(); }

}  // namespace vexlan256
