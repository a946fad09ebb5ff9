// Parameter sets on the sample database: the list order of defaults and saved values,
// adding, saving (update or insert, then the link), and the failures.
#include <gtest/gtest.h>

#include "reports/parameter_sets.hpp"
#include "reports/procedures.hpp"
#include "reports/report_db.hpp"

namespace vexlan256::testing {
namespace {

// A report with definitions A and B and its one page instance.
struct TwoDefinitions {
  std::int16_t report;
  std::int16_t page;
};

class ParameterSets : public ReportDb {
 protected:
  TwoDefinitions MakeTwo() {
    const std::int16_t report =
        NewReport({{u"pa", u"A", u"'Leeds'", rpdtText}, {u"pb", u"B", u"' 10 '", rpdtNumber}});
    return {report, LastPage()};
  }
};

TEST_F(ParameterSets, DefaultsFirstThenSavedValuesInTheirOrder) {
  const auto [report, page] = MakeTwo();
  const std::int16_t saved = SaveValue(page, u"A", u"'  York  '");
  ReportParameterSet s;
  std::int32_t pageRef = page;
  std::int16_t reportRef = report;
  Text context = u"O''Neill";
  s.LoadReportParameters(pageRef, reportRef, context);
  EXPECT_EQ(reports::ReportConnection(), nullptr);  // closed and cleared
  ASSERT_EQ(s.ParameterCount(), 2);

  auto b = At(s, 1);  // the default, never stored
  EXPECT_EQ(b->ParameterDefinitionRef(), DefinitionRef(u"B"));
  EXPECT_EQ(b->ParameterRef(), 0);
  EXPECT_TRUE(b->ParameterValue() == Variant(u"10"));  // trimmed text
  EXPECT_EQ(b->ParameterDataType(), rpdtNumber);
  EXPECT_FALSE(b->ParameterPublic());
  EXPECT_FALSE(b->ParameterUserDefined());
  EXPECT_EQ(b->ParameterUserContext(), u"O'Neill");  // display form of the set's context
  EXPECT_EQ(b->ParameterDefPassName(), u"pb");
  EXPECT_EQ(b->ParameterDefDefaultValue(), u" 10 ");
  EXPECT_EQ(b->ParameterDefOrder(), 2);

  auto a = At(s, 2);  // the saved value replaced A's default and went to the end
  EXPECT_EQ(a->ParameterRef(), saved);
  EXPECT_TRUE(a->ParameterValue() == Variant(u"York"));
  EXPECT_TRUE(a->ParameterPublic());
  EXPECT_EQ(a->ParameterPrompt(), u"Prompt A");
  EXPECT_EQ(a->ParameterDefName(), u"A");
  EXPECT_EQ(a->ParameterDefValueType(), rpdtText);
  Variant key(ToText(DefinitionRef(u"A")));
  EXPECT_EQ(s.Item(key), a);

  // Every load starts from an empty set.
  s.LoadReportParameters(pageRef, reportRef, context);
  EXPECT_EQ(s.ParameterCount(), 2);
}

// Late bound, as hosts call it: omitted arguments are 0 and false.
TEST_F(ParameterSets, AddParameterReplacesAndMovesToTheEnd) {
  const auto [report, page] = MakeTwo();
  ReportParameterSet s;
  std::int32_t pageRef = page;
  std::int16_t reportRef = report;
  Text context = u"ctx";
  s.LoadReportParameters(pageRef, reportRef, context);
  const Variant a(DefinitionRef(u"A"));
  s.Invoke(u"AddParameter", InvokeKind::Call,
           {a, Variant(true), Variant(u"A"), Variant(u"new"), Variant(u"p"),
            Variant(std::int32_t{rpdtText})});
  ASSERT_EQ(s.ParameterCount(), 2);
  EXPECT_EQ(At(s, 1)->ParameterDefinitionRef(), DefinitionRef(u"B"));
  auto added = At(s, 2);
  EXPECT_TRUE(added->ParameterValue() == Variant(u"new"));
  EXPECT_EQ(added->ParameterRef(), 0);
  EXPECT_FALSE(added->ParameterPublic());
  EXPECT_TRUE(added->ParameterUserDefined());
  EXPECT_EQ(added->ParameterUserContext(), u"ctx");
  EXPECT_EQ(reports::ReportConnection(), nullptr);

  s.AddParameter({.theParameterDefRef = DefinitionRef(u"B"),
                  .theParameterValue = Variant(u"x"),
                  .theParameterRef = 7,
                  .theParameterPublic = true});
  EXPECT_EQ(At(s, 1), added);
  EXPECT_TRUE(At(s, 2)->ParameterPublic());
  EXPECT_EQ(At(s, 2)->ParameterRef(), 7);
}

TEST_F(ParameterSets, SavingDefaultsTwiceInsertsTwiceAndLinksTheSecondRows) {
  const auto [report, page] = MakeTwo();
  ReportParameterSet s;
  std::int32_t pageRef = page;
  std::int16_t reportRef = report;
  Text context = u"Pat O''Neill";
  s.LoadReportParameters(pageRef, reportRef, context);
  At(s, 1)->ParameterValue(Variant(u" O'Neill's  "));
  const std::string before = Rows(u"SELECT count(*) FROM report_parameter");
  const Text first =
      ToText(Scalar(u"SELECT max(report_parameter_ref) FROM report_parameter").ToLong() + 1);
  s.SaveReportParameters();
  s.SaveReportParameters();
  EXPECT_EQ(std::stoi(Rows(u"SELECT count(*) FROM report_parameter")), std::stoi(before) + 4);
  EXPECT_EQ(At(s, 1)->ParameterRef(), 0);
  // Values stored as held (spaces kept), the context in display form as the set holds it
  // undoubled by the procedure: the second round's rows are the linked ones.
  EXPECT_EQ(Rows(u"SELECT rp.report_parameter_ref - " + first +
                 u", rp.parameter_name, rp.parameter_value, rp.parameter_context_ref, "
                 u"x.user_context FROM report_page_instance_parameter x JOIN report_parameter "
                 u"rp ON rp.report_parameter_ref = x.report_parameter_ref WHERE "
                 u"x.report_page_instance_ref = " +
                 ToText(page) + u" ORDER BY x.report_page_instance_parameter_ref"),
            "2|A| O'Neill's  |Pat O''Neill|Pat O''Neill\n3|B| 10 |Pat O''Neill|Pat O''Neill\n");

  // Loaded again, the parameters carry their numbers and a save updates in place.
  s.LoadReportParameters(pageRef, reportRef, context);
  At(s, 2)->ParameterValue(Variant(std::int32_t{12}));
  s.SaveReportParameters();
  EXPECT_EQ(std::stoi(Rows(u"SELECT count(*) FROM report_parameter")), std::stoi(before) + 4);
  EXPECT_EQ(Rows(u"SELECT parameter_value FROM report_parameter WHERE report_parameter_ref = " +
                 ToText(At(s, 2)->ParameterRef())),
            "12\n");
}

TEST_F(ParameterSets, AnEmptySetRunsNoProcedure) {
  ReportParameterSet s;
  const std::uint64_t before = reports::ProcedureCalls();
  s.SaveReportParameters();
  s.ClearReportParameters();
  EXPECT_EQ(reports::ProcedureCalls(), before);
}

TEST_F(ParameterSets, AddingFailsAfterTheOldEntryIsRemoved) {
  const auto [report, page] = MakeTwo();
  ReportParameterSet s;
  std::int32_t pageRef = page;
  std::int16_t reportRef = report;
  Text context;
  s.LoadReportParameters(pageRef, reportRef, context);
  // Without the report connection.
  EXPECT_EQ(FailureOf([&] { s.privAddParameter({.theParameterDefRef = DefinitionRef(u"A")}); }),
            3704);
  EXPECT_EQ(s.ParameterCount(), 1);
  // A definition that is gone: its row is missing.
  Exec(
      u"DELETE FROM report_parameter_definition WHERE parameter_name = 'B' AND "
      u"report_parameter_definition_ref = " +
      ToText(DefinitionRef(u"B")));
  const std::int16_t b = At(s, 1)->ParameterDefinitionRef();
  EXPECT_EQ(FailureOf([&] { s.AddParameter({.theParameterDefRef = b}); }), 3021);
  EXPECT_EQ(s.ParameterCount(), 0);
  EXPECT_NE(reports::ReportConnection(), nullptr);  // left open by the failure
  s.LoadReportParameters(pageRef, reportRef, context);
  EXPECT_EQ(reports::ReportConnection(), nullptr);
}

// A NULL value loads and fails when it is read (and a save that reaches it stores
// nothing); a NULL converted to text fails the load at its row, keeping the parameters
// added before.
TEST_F(ParameterSets, NullColumns) {
  const auto [report, page] = MakeTwo();
  SaveValue(page, u"A", u"NULL");
  ReportParameterSet s;
  std::int32_t pageRef = page;
  std::int16_t reportRef = report;
  Text context;
  s.LoadReportParameters(pageRef, reportRef, context);
  ASSERT_EQ(s.ParameterCount(), 2);
  EXPECT_EQ(FailureOf([&] { At(s, 2)->ParameterValue(); }), 94);
  const Text count =
      u"SELECT count(*) FROM report_page_instance_parameter WHERE "
      u"report_page_instance_ref = " +
      ToText(page);
  EXPECT_EQ(Rows(count), "1\n");
  EXPECT_EQ(FailureOf([&] { s.SaveReportParameters(); }), 94);
  // The save is one unit: B, saved before the failure, is not kept either.
  EXPECT_EQ(Rows(count), "1\n");

  // The saved row A fails to load; both defaults stay.
  Exec(u"UPDATE report_parameter SET parameter_name = NULL WHERE parameter_value IS NULL");
  EXPECT_EQ(FailureOf([&] { s.LoadReportParameters(pageRef, reportRef, context); }), 94);
  ASSERT_EQ(s.ParameterCount(), 2);
  EXPECT_EQ(At(s, 1)->ParameterRef(), 0);
  EXPECT_EQ(At(s, 2)->ParameterRef(), 0);
  reports::ReportConnection().reset();
}

}  // namespace
}  // namespace vexlan256::testing
