// Loading and saving reports and page instances through the report procedures on the
// sample database: what the objects hold afterwards, what is stored, and the failures.
#include <gtest/gtest.h>

#include "reports/parameter_sets.hpp"
#include "reports/procedures.hpp"
#include "reports/report_db.hpp"

namespace vexlan256::testing {
namespace {

using Persistence = ReportDb;

TEST_F(Persistence, LoadReportReadsTheReportItsPageInstancesAndDefinitions) {
  const std::int16_t ref = SampleReport(u"Events by date");
  // The report's lowest page instance number is read straight from the table, so the lookup by key
  // below rests on stored data and not on a fixed number.
  const Text firstPage = Scalar(
                             u"SELECT min(report_page_instance_ref) FROM report_page_instance "
                             u"WHERE report_ref = " +
                             ToText(ref))
                             .ToText();
  Report r;
  // The call counter is not reset for a test, so only the difference counts. For this report it is
  // 3 + 2 * 9 = 21: three calls for the report itself and nine for each of its two page instances.
  const std::uint64_t before = reports::ProcedureCalls();
  r.LoadReport({.theReportRef = ref});
  // Report, page instance list, definitions; per page instance: its row, the defaults,
  // the saved parameters, and one definition read per parameter added (3 + 3).
  EXPECT_EQ(reports::ProcedureCalls() - before, 3u + 2u * (1 + 1 + 3 + 1 + 3));

  EXPECT_EQ(r.Report_REF(), ref);
  EXPECT_EQ(r.ReportName(), u"Events by date");
  EXPECT_EQ(r.ReportFileNameOld(), u"events.rpt");
  EXPECT_EQ(r.ReportFileNameNew(), u"events_v2.rpt");
  EXPECT_EQ(r.ReportStatus(), rsRepStatusActive);
  EXPECT_EQ(r.ReportUserContext(), u"Unknown");  // none given
  ASSERT_EQ(r.PageInstanceCount(), 2);
  // Keyed by number as decimal text, in the procedure's order.
  Variant key(firstPage), second(std::int32_t{2});
  // A text Variant is looked up as a key, while an integer Variant is a position counted from 1.
  // That is why `second` finds the second page instance whatever its stored number is.
  EXPECT_EQ(r.PageInstanceItem(key)->PageName(), u"Spring talks");
  auto evenings = r.PageInstanceItem(second);
  EXPECT_EQ(evenings->PageName(), u"Members' evenings");
  EXPECT_EQ(evenings->PageReportRef(), 2);
  EXPECT_EQ(evenings->PageReportStatus(), rpisActive);
  EXPECT_EQ(evenings->ReportRef(), ref);
  EXPECT_EQ(evenings->ReportPageUserContext(), u"Unknown");
  EXPECT_EQ(evenings->ParameterSet()->ParameterCount(), 3);

  ASSERT_EQ(r.OriginalParameterCount(), 3);
  Variant last(std::int32_t{3});
  auto venue = r.OriginalParameterItem(last);
  EXPECT_EQ(venue->ParameterPassName, u"venue");
  EXPECT_EQ(venue->ParameterName, u"Venue");
  // The marker is held as ordinary text here; it gets its special treatment only when the render
  // URL is built.
  EXPECT_EQ(venue->ParameterDefaultValue, u"[/NULL]");
  EXPECT_EQ(venue->ParameterValueType, rpdtText);
  EXPECT_EQ(venue->ParameterOrder, 3);
  EXPECT_EQ(venue->ReportRef, ref);
  Variant byKey(ToText(venue->ReportParameterDefinitionRef));
  EXPECT_EQ(r.OriginalParameterItem(byKey), venue);

  // No page instance is current yet.
  EXPECT_EQ(FailureOf([&] { r.CurrentPageInstance(); }), 5);

  // A given user context is kept and handed to every page instance.
  r.LoadReport({.theReportRef = ref, .theUserContext = u"alice"});
  EXPECT_EQ(r.ReportUserContext(), u"alice");
  // The same object is loaded a second time. Finding the new context at position 2 shows that the
  // entries of the first load, which held "Unknown", were replaced and not added to.
  EXPECT_EQ(r.PageInstanceItem(second)->ReportPageUserContext(), u"alice");
  EXPECT_EQ(At(*r.PageInstanceItem(second)->ParameterSet(), 1)->ParameterUserContext(), u"alice");
}

TEST_F(Persistence, AReportWithoutPageInstances) {
  Report r;
  r.LoadReport({.theReportRef = SampleReport(u"Lapsed organisations")});
  EXPECT_EQ(r.PageInstanceCount(), 0);
  // Definitions belong to the report and not to a page instance, so they are read even when the
  // page list is empty.
  EXPECT_EQ(r.OriginalParameterCount(), 1);
  EXPECT_EQ(r.ReportStatus(), rsRepStatusPaused);
}

// A failed load leaves the report reset (with the asked number once the procedure ran)
// and whatever was read before the failing column.
TEST_F(Persistence, FailedLoads) {
  // This number is looked up in the fixture's database but used against the new database of each
  // case, so both must give the sample report the same number.
  const std::int16_t events = SampleReport(u"Events by date");
  struct Case {
    const char* name;
    const char16_t* setup;
    std::int16_t report;
    std::int32_t error;
    std::int16_t reportRef;  // afterwards
    const char16_t* reportName;
    std::int16_t pages;
  };
  // The expected values follow the order of reading. A NULL name stops the load before name and
  // status are set, while a NULL render page comes after both. A NULL type in a saved value stops
  // the first page instance before it joins the list, hence 0 pages there and 1 when the second
  // page's own row fails.
  const Case cases[] = {
      {"unknown report", u"", 999, 3021, 999, u"", 0},
      {"NULL name", u"UPDATE report SET report_name = NULL WHERE report_name = 'Events by date'",
       events, 94, events, u"", 0},
      {"NULL render page",
       u"UPDATE report SET asp_file_name_new = NULL WHERE report_name = 'Events by date'", events,
       94, events, u"Events by date", 0},
      // The second page instance fails: the first stays, definitions are not read.
      {"NULL page number",
       u"UPDATE report_page_instance SET page_report_ref = NULL WHERE page_name = 'Members'' "
       u"evenings'",
       events, 94, events, u"Events by date", 1},
      {"NULL saved value type",
       u"UPDATE report_parameter SET parameter_value_type = NULL WHERE parameter_value = 'Talk'",
       events, 94, events, u"Events by date", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setup statements damage the sample rows, so each case gets its own database. LoadReport
    // is given no connection string and takes the one set for the thread.
    TempDatabase fresh;
    ThreadSettings::Current().ConnectionString = fresh.cs();
    // An empty setup text means that the sample data is used as it is.
    if (*c.setup) {
      auto conn = db::Open(fresh.cs());
      conn->Open(c.setup);
      conn->Close();
    }
    Report r;
    // A leftover name makes the reset visible: for the unknown report the name must end up empty,
    // not "old".
    r.ReportName(u"old");
    EXPECT_EQ(FailureOf([&] { r.LoadReport({.theReportRef = c.report}); }), c.error);
    EXPECT_EQ(r.Report_REF(), c.reportRef);
    EXPECT_EQ(r.ReportName(), c.reportName);
    // The condition groups as (pages or name) ? active : unknown. Status is expected as soon as a
    // name was read, because the load sets both before it reaches the later columns.
    EXPECT_EQ(r.ReportStatus(), c.pages || *c.reportName ? rsRepStatusActive : rsRepStatusUnknown);
    EXPECT_EQ(r.PageInstanceCount(), c.pages);
    EXPECT_EQ(r.OriginalParameterCount(), 0);
    // Only the failure inside the parameter load leaves the report connection open; the other
    // cases fail outside the stretch that uses it.
    EXPECT_EQ(reports::ReportConnection() != nullptr,
              std::string(c.name) == "NULL saved value type");
    // The leftover connection and the pooled ones belong to this case's database, so they are
    // dropped before the next case switches to another one.
    reports::ReportConnection().reset();
    db::ClearPool();
  }
}

TEST_F(Persistence, CreateNewPageInstanceStoresItWithItsDefaultsAndMakesItCurrent) {
  const std::int16_t ref = SampleReport(u"Events by date");
  // This opens a gap in the page numbers: they are now 4 and 2. The new page must get 4 + 1 = 5,
  // whereas counting the pages would give 3.
  Exec(u"UPDATE report_page_instance SET page_report_ref = 4 WHERE page_name = 'Spring talks'");
  Report r;
  r.CreateNewPageInstance({.theReportRef = ref, .thePageName = u"Ann's page"});
  EXPECT_EQ(r.PageInstanceCount(), 3);
  auto page = r.CurrentPageInstance();
  EXPECT_EQ(page->PageReportRef(), 5);
  EXPECT_EQ(page->PageName(), u"Ann's page");
  EXPECT_EQ(page->ReportPageInstanceRef(), LastPage());
  const Text number = ToText(page->ReportPageInstanceRef());
  // Stored once, as set, with the status the procedure gives, and with one saved
  // parameter per definition holding the default.
  EXPECT_EQ(Rows(u"SELECT page_name, page_report_ref, page_report_status, context_user FROM "
                 u"report_page_instance WHERE report_page_instance_ref = " +
                 number),
            "Ann's page|5|1|Unknown\n");
  EXPECT_EQ(Rows(u"SELECT rp.parameter_name, rp.parameter_value FROM "
                 u"report_page_instance_parameter x JOIN report_parameter rp ON "
                 u"rp.report_parameter_ref = x.report_parameter_ref WHERE "
                 u"x.report_page_instance_ref = " +
                 number + u" ORDER BY x.report_page_instance_parameter_ref"),
            "EventType|All\nStartDate|01/01/2026\nVenue|[/NULL]\n");
  // The set in memory still holds the defaults with number 0, although their rows are stored.
  // Saving this set as it stands would insert new rows, since number 0 means insert; a fresh load
  // brings in the stored numbers.
  EXPECT_EQ(page->ParameterSet()->ParameterCount(), 3);
  EXPECT_EQ(At(*page->ParameterSet(), 1)->ParameterRef(), 0);  // not written back
}

// The next page number is derived from the highest one this procedure returns. The replacement
// still returns a row, but with NULL in it, so the failure is 94 for the value and not 3021 for a
// missing row.
TEST_F(Persistence, CreateNewPageInstanceFailsOnANullHighestNumberBeforeInserting) {
  Exec(
      u"ALTER PROCEDURE usp_getnextPageInstanceRefFromReportRef @ReportRef int AS "
      u"SELECT NULL AS maxPageReport_Ref");
  const std::string before = Rows(u"SELECT count(*) FROM report_page_instance");
  Report r;
  EXPECT_EQ(FailureOf([&] {
              r.CreateNewPageInstance(
                  {.theReportRef = SampleReport(u"Events by date"), .thePageName = u"x"});
            }),
            94);
  EXPECT_EQ(Rows(u"SELECT count(*) FROM report_page_instance"), before);
}

TEST_F(Persistence, SavePageInstanceInsertsOnceThenUpdates) {
  const std::int16_t ref = NewReport({{u"a", u"A", u"'1'", rpdtText}}, u"");
  ReportPageInstance p;
  p.ReportRef(ref);
  p.PageName(u"Ann's page");
  p.PageReportRef(1);
  p.ReportPageUserContext(u"O'Neill");
  p.SavePageInstance();
  // A page instance number of 0 selects the insert. The save then puts the new number into the
  // object, which is what turns the second save into an update.
  ASSERT_NE(p.ReportPageInstanceRef(), 0);
  EXPECT_EQ(p.ReportPageInstanceRef(), LastPage());
  p.PageName(u"Renamed");
  p.PageReportStatus(rpisPaused);
  p.SavePageInstance();
  EXPECT_EQ(p.ReportPageInstanceRef(), LastPage());
  // Selecting by report and not by page number makes a second inserted row show up as an extra
  // line.
  EXPECT_EQ(Rows(u"SELECT page_name, page_report_status, context_user FROM report_page_instance "
                 u"WHERE report_ref = " +
                 ToText(ref)),
            "Renamed|2|O'Neill\n");
}

// Texts go out doubled and the procedures undo it: what is stored is what the field held.
TEST_F(Persistence, ApostrophesAreStoredAsHeld) {
  const std::int16_t ref = SampleReport(u"Events by date");
  // Inside the SQL literal four apostrophes stand for two, so the stored name is Bob''s report.
  Exec(u"UPDATE report SET report_name = 'Bob''''s report' WHERE report_ref = " + ToText(ref));
  // Two rounds reveal drift: a save that doubled without undoing it, or undid too much, would
  // change the number of apostrophes from round to round.
  for (int i = 0; i < 2; ++i) {
    Report r;
    r.LoadReport({.theReportRef = ref, .theUserContext = u"events office"});
    EXPECT_EQ(r.ReportName(), u"Bob''s report");  // as held, no display form
    r.SaveReport();
  }
  EXPECT_EQ(Rows(u"SELECT report_name FROM report WHERE report_ref = " + ToText(ref)),
            "Bob''s report\n");
  Report r;
  r.LoadReport({.theReportRef = ref, .theUserContext = u"Pat O'Neill"});
  r.ReportName(u"Ann's report");
  Variant first(std::int32_t{1});
  r.PageInstanceItem(first)->PageName(u"Ann's page");
  r.SaveReport();
  EXPECT_EQ(Rows(u"SELECT report_name, context_user FROM report WHERE report_ref = " + ToText(ref)),
            "Ann's report|Pat O'Neill\n");
  EXPECT_EQ(Rows(u"SELECT page_name, context_user FROM report_page_instance WHERE "
                 u"report_page_instance_ref = " +
                 ToText(r.PageInstanceItem(first)->ReportPageInstanceRef())),
            "Ann's page|Pat O'Neill\n");
  // DISTINCT giving a single line shows that all saved parameters linked to this page instance
  // took the new context, so SaveReport reaches down to the parameter rows.
  EXPECT_EQ(Rows(u"SELECT DISTINCT parameter_context_ref FROM report_parameter rp JOIN "
                 u"report_page_instance_parameter x ON x.report_parameter_ref = "
                 u"rp.report_parameter_ref WHERE x.report_page_instance_ref = " +
                 ToText(r.PageInstanceItem(first)->ReportPageInstanceRef())),
            "Pat O'Neill\n");
}

// Loading and saving a fully saved report again and again changes no stored row (the
// links are rewritten, in the same order within each page instance, so only their own
// numbers move on).
TEST_F(Persistence, LoadAndSaveThreeTimesLeavesTheStoredRowsUnchanged) {
  const std::int16_t ref = SampleReport(u"Events by date");
  auto snapshot = [&] {
    return Rows(u"SELECT * FROM report ORDER BY report_ref") +
           Rows(u"SELECT * FROM report_page_instance ORDER BY report_page_instance_ref") +
           Rows(u"SELECT * FROM report_parameter ORDER BY report_parameter_ref") +
           Rows(
               u"SELECT report_page_instance_ref, report_parameter_definition_ref, "
               u"report_parameter_ref, user_context FROM report_page_instance_parameter ORDER "
               u"BY report_page_instance_ref, report_page_instance_parameter_ref");
  };
  const std::string before = snapshot();
  // These checks make sure the sample holds apostrophes in both a value and a page name; without
  // them an unchanged snapshot would say nothing about the doubling.
  ASSERT_NE(before.find("O'Neill Hall"), std::string::npos);
  ASSERT_NE(before.find("Members' evenings"), std::string::npos);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Report r;
    // The user context is written back by the save, so it has to equal the one already stored or
    // the snapshots would differ.
    r.LoadReport({.theReportRef = ref, .theUserContext = u"events office"});
    r.SaveReport();
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(Persistence, SetupReportToRenderLoadsAsUnknownAndSetsTheCurrentPage) {
  const std::int16_t ref = SampleReport(u"Events by date");
  Report r;
  r.SetupReportToRender({.theReportRef = ref, .theReportPageRef = 999});
  EXPECT_EQ(r.ReportUserContext(), u"Unknown");
  EXPECT_EQ(r.PageInstanceCount(), 2);
  // The page number is checked only when it is used.
  EXPECT_EQ(FailureOf([&] { r.CurrentPageInstance(); }), 5);
  EXPECT_EQ(FailureOf([&] { r.ReportRenderURL({.theGlobalHashKey = u"k"}); }), 5);
  Variant second(std::int32_t{2});
  // The position is turned into the stored page instance number, because theReportPageRef expects
  // that number and not a position.
  const std::int32_t page = r.PageInstanceItem(second)->ReportPageInstanceRef();
  r.SetupReportToRender({.theReportRef = ref, .theReportPageRef = page});
  EXPECT_EQ(r.CurrentPageInstance()->PageName(), u"Members' evenings");
}

// A connection string given to a member stays for the thread's later calls.
TEST_F(Persistence, TheConnectionStringRule) {
  const Text cs = ThreadSettings::Current().ConnectionString;
  ThreadSettings::Current().ConnectionString.clear();
  Report r;
  // Only the fact of a failure is checked here, not its number.
  EXPECT_NE(FailureOf([&] { r.LoadReport({.theReportRef = 1}); }), 0);
  EXPECT_EQ(r.ReportStatus(), rsRepStatusUnknown);
  r.LoadReport({.theReportRef = 1, .theConnectionString = cs});
  EXPECT_EQ(ThreadSettings::Current().ConnectionString, cs);
  // A second object that was given no connection string shows that the string is kept for the
  // thread and not in the Report that received it.
  Report other;
  other.LoadReport({.theReportRef = 1});
  EXPECT_EQ(other.ReportName(), u"Members by town");
}

}  // namespace
}  // namespace vexlan256::testing
