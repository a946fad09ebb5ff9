// Class `dedupe`: its dispatch table and public field.
#include "vexlan256/dedupe.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"
#include "classes/struct_args.hpp"
#include "data_access/data_access.hpp"
#include "duplicates/search.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& dedupeClass() {
  static const ClassInfo info = [] {
    using T = VarType;
    ClassBuilder<dedupe> b(u"dedupe", u"{B81CA622-EACE-4F95-85E8-5BD19D515018}",
                           u"{58997942-4BF6-4957-8D57-2C8C62A30284}");
    b.Property(u"DNSConnectionString", T::String, FieldGet(&dedupe::DNSConnectionString),
               FieldLet(&dedupe::DNSConnectionString));
    RefMethod(b, u"addColumns", {u"key", u"Item"}, T::Empty, &dedupe::addColumns);
    b.Method(u"search", {}, T::String, [](dedupe& self, Args&) { return Variant(self.search()); });
    b.ReadOnly(u"SearchSQL", T::String, [](dedupe& self) { return Variant(self.SearchSQL()); });
    return b.Build();
  }();
  return info;
}

const ClassInfo& dedupe::Class() const { return dedupeClass(); }

void dedupe::addColumns(Text& key, Text& Item) { duplicates::AddColumn(columns_, key, Item); }
Text dedupe::search() {
  const MemberCall call;
  return duplicates::Search(columns_, DNSConnectionString);
}
Text dedupe::SearchSQL() { return duplicates::BuildSearchSql(columns_, DNSConnectionString); }

}  // namespace vexlan256
