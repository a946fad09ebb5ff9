// Salutation, known-as and label names from the site's templates (app_profile), and the
// defaults when a template row is missing.
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

using NameTemplates = RecordsDb;

TEST_F(NameTemplates, TemplatesAndDefaults) {
  enum Form { Salutation, KnownAs, Label };
  struct C {
    Form form;
    const char* templ;  // nullptr: no row
    NameFormatArgs args;
    const char16_t* expected;
    const char16_t* forenamesAfter;
  } cases[] = {
      {Salutation, nullptr, {.Title = u"Dr", .Surname = u"Jones"}, u"Dr Jones", u""},
      {Salutation,
       "Dear <Title> <Surname>",
       {.Title = u"Dr", .Surname = u"Jones"},
       u"Dear Dr Jones",
       u""},
      {Salutation, nullptr, {.Surname = u"Jones"}, u"Jones", u""},
      {KnownAs, nullptr, {.Forenames = u"Anne Marie"}, u"Anne", u"Anne"},
      {KnownAs,
       "<Forenames> / <Forename1>",
       {.Forenames = u"Anne Marie"},
       u"Anne Marie / Anne",
       u"Anne"},
      {Label, "<title> <Surname>", {.Title = u"Mr", .Surname = u"Smith"}, u"<title> Smith", u""},
      {Label,
       "<Title> <Initials> <Surname>",
       {.Title = u"Mr", .Surname = u"Smith"},
       u"Mr  Smith",
       u""},
      {Label,
       " <Forenames> <Surname> <Honours> ",
       {.Surname = u"O'Hara", .Forenames = u"Kim Lee", .Honour = u"OBE"},
       u"Kim Lee O'Hara OBE",
       u"Kim Lee"},
  };
  const char* entries[] = {"Salutation", "KnownAs", "Label"};
  for (C& c : cases) {
    SCOPED_TRACE(U8(c.expected));
    Exec("DELETE FROM app_profile");
    if (c.templ)
      Exec(std::string("INSERT INTO app_profile (section, entry, value) VALUES ('LabelName', '") +
           entries[c.form] + "', '" + c.templ + "')");
    Text r = c.form == Salutation ? a.GetSalutationName(c.args)
             : c.form == KnownAs  ? a.GetKnownAsName(c.args)
                                  : a.GetLabelName(c.args);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(c.args.Forenames, c.forenamesAfter);
  }
}

}  // namespace
}  // namespace vexlan256::testing
