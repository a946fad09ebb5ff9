// The report members' writes as units: a save that fails stores nothing, a load followed
// by a save changes no stored byte, a new page instance's parameters are linked to it,
// and numbers past the 16-bit range are carried.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "reports/report_db.hpp"

namespace vexlan256::testing {
namespace {

class ReportUnits : public ReportDb {
 protected:
  // The whole database as the stock shell dumps it.
  std::string Dump() {
    db::ClearPool();
    std::string out;
    if (FILE* p = ::popen(("sqlite3 '" + db_.path() + "' .dump").c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    EXPECT_FALSE(out.empty());
    return out;
  }
  // Runs SQL straight on the file, past the engine's checks (identity values set
  // by hand).
  void Raw(const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(OpenSqlite(db_.path(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(h);
    sqlite3_close(h);
  }
  // A report whose one page instance has a saved parameter for both definitions, with
  // texts a display form would change: doubled apostrophes, spaces at either end.
  std::int16_t StoredTexts() {
    const std::int16_t ref =
        NewReport({{u"a", u"A", u"'x'", rpdtText}, {u"b", u"B", u"'y'", rpdtText}});
    const std::int16_t page = LastPage();
    SaveValue(page, u"A", u"'a''''b'");
    SaveValue(page, u"B", u"'  sp  '");
    Exec(
        u"UPDATE report_parameter SET parameter_name = 'n''''m ', parameter_prompt = 'P '''' "
        u"q' WHERE report_parameter_ref = " +
        Last(u"report_parameter"));
    Exec(u"UPDATE report SET report_name = ' R''''s ' WHERE report_ref = " + ToText(ref));
    Exec(u"UPDATE report_page_instance SET page_name = 'p''''g  ' WHERE report_ref = " +
         ToText(ref));
    return ref;
  }
};

// The stored "''" became "'" and the spaces went; every save also replaced the page
// instance's links with new rows.
TEST_F(ReportUnits, ALoadFollowedByASaveChangesNoStoredByte) {
  const std::int16_t ref = StoredTexts();
  const std::string before = Dump();
  Report r;
  r.LoadReport({.theReportRef = ref, .theUserContext = u"tester"});
  r.SaveReport();
  EXPECT_EQ(Dump(), before);

  Variant first(std::int32_t{1});
  r.PageInstanceItem(first)->SavePageInstance();
  EXPECT_EQ(Dump(), before);
}

// A value too long for its column fails the save after the page instance row and the
// first parameter were written: neither is kept, and the objects keep their numbers.
TEST_F(ReportUnits, AFailedSaveStoresNothing) {
  const std::int16_t ref = StoredTexts();
  const std::string before = Dump();
  Report r;
  r.LoadReport({.theReportRef = ref, .theUserContext = u"tester"});
  Variant first(std::int32_t{1});
  auto page = r.PageInstanceItem(first);
  page->PageName(u"renamed");
  At(*page->ParameterSet(), 1)->ParameterValue(Variant(u"changed"));
  At(*page->ParameterSet(), 2)->ParameterValue(Variant(Text(300, u'x')));
  EXPECT_EQ(FailureOf([&] { page->SavePageInstance(); }), 8152);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(FailureOf([&] { r.SaveReport(); }), 8152);
  EXPECT_EQ(Dump(), before);

  // A new page instance that fails the same way is not stored and keeps number 0.
  ReportPageInstance fresh;
  fresh.ReportRef(ref);
  fresh.PageName(u"new");
  fresh.ParameterSet()->AddParameter(
      {.theParameterDefRef = DefinitionRef(u"A"), .theParameterValue = Variant(Text(300, u'x'))});
  EXPECT_EQ(FailureOf([&] { fresh.SavePageInstance(); }), 8152);
  EXPECT_EQ(fresh.ReportPageInstanceRef(), 0);
  EXPECT_EQ(Dump(), before);
}

// The set of a page instance that was never loaded says page instance 0: its
// parameters were linked to no page instance.
TEST_F(ReportUnits, ANewPageInstancesParametersAreLinkedToIt) {
  const std::int16_t ref = NewReport({{u"a", u"A", u"'x'", rpdtText}}, u"");
  ReportPageInstance p;
  p.ReportRef(ref);
  p.PageName(u"new");
  p.ParameterSet()->AddParameter(
      {.theParameterDefRef = DefinitionRef(u"A"), .theParameterValue = Variant(u"v")});
  p.SavePageInstance();
  ASSERT_GT(p.ReportPageInstanceRef(), 0);
  EXPECT_EQ(Rows(u"SELECT rp.parameter_value FROM report_page_instance_parameter x JOIN "
                 u"report_parameter rp ON rp.report_parameter_ref = x.report_parameter_ref "
                 u"WHERE x.report_page_instance_ref = " +
                 ToText(p.ReportPageInstanceRef())),
            "v\n");
}

// Page instance, parameter and running numbers grow with every save; past 32767 the
// new page instance was inserted and then the member raised 6, and the report could
// not be loaded any more.
TEST_F(ReportUnits, NumbersPast32767AreCarried) {
  const std::int16_t ref = NewReport({{u"a", u"A", u"'x'", rpdtText}});
  Raw("INSERT INTO report_page_instance (report_page_instance_ref, report_ref, page_name, "
      "page_report_ref, page_report_status, context_user) VALUES (70000, " +
      std::to_string(ref) +
      ", 'high', 40000, 1, 'tester');"
      "INSERT INTO report_parameter (report_parameter_ref, parameter_name) VALUES (80000, 'x');");
  Report r;
  r.CreateNewPageInstance({.theReportRef = ref, .thePageName = u"next", .theUserContext = u"t"});
  auto current = r.CurrentPageInstance();
  EXPECT_GT(current->ReportPageInstanceRef(), 70000);
  EXPECT_EQ(current->PageReportRef(), 40001);

  Report again;
  again.LoadReport({.theReportRef = ref, .theUserContext = u"t"});
  EXPECT_EQ(again.PageInstanceCount(), 3);
  Variant key(ToText(current->ReportPageInstanceRef()));
  EXPECT_GT(At(*again.PageInstanceItem(key)->ParameterSet(), 1)->ParameterRef(), 80000);

  // The running number's own limit is refused before anything is written.
  Raw("UPDATE report_page_instance SET page_report_ref = 2147483647 WHERE "
      "report_page_instance_ref = 70000");
  const std::string before = Dump();
  Report full;
  EXPECT_EQ(
      FailureOf([&] { full.CreateNewPageInstance({.theReportRef = ref, .thePageName = u"more"}); }),
      6);
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace vexlan256::testing
