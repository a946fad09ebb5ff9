// What goes to the database: every report procedure with its parameters' names, types,
// directions and order, as a server that binds by position receives them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "reports/procedures.hpp"
#include "reports/report_db.hpp"

namespace vexlan256::testing {
namespace {

using WireFormat = ReportDb;

std::string Signature(const std::vector<db::Parameter>& params) {
  std::string s;
  for (const db::Parameter& p : params) {
    if (!s.empty()) s += ", ";
    s += ToUtf8(p.name) + ":";
    if (p.direction == db::ParamDirection::ReturnValue)
      s += "return";
    else
      s += p.type == db::ParamType::Integer ? "int"
           : p.type == db::ParamType::Text  ? "text"
                                            : "truth";
  }
  return s;
}

TEST_F(WireFormat, EveryProcedureWithItsParametersInOrder) {
  std::map<std::string, std::set<std::string>> seen;
  std::set<std::string> pageNames;
  reports::SetCallObserver([&](const Text& procedure, const std::vector<db::Parameter>& params) {
    seen[ToUtf8(procedure)].insert(Signature(params));
    for (const db::Parameter& p : params)
      if (p.name == u"PageName") pageNames.insert(ToUtf8(p.value.ToText()));
  });
  const std::int16_t ref = SampleReport(u"Events by date");
  Report r;
  r.CreateNewPageInstance({.theReportRef = ref, .thePageName = u"Ann's page"});
  r.SaveReport();  // updates what the creation inserted
  reports::SetCallObserver({});

  const std::map<std::string, std::set<std::string>> expected = {
      {"usp_getReportPropsFromReportRef", {"ReportRef:int"}},
      {"usp_getReportPageInstsRefFromReportRef", {"ReportRef:int"}},
      {"usp_getReportDefParamPropsFromReportRef", {"ReportRef:int"}},
      {"usp_getnextPageInstanceRefFromReportRef", {"ReportRef:int"}},
      {"usp_updateReport", {"ReportRef:int, ReportName:text, ReportStatus:int, ContextUser:text"}},
      {"usp_getReportPageInstanceFromRptPgInstanceRef", {"PageInstanceRef:int"}},
      {"usp_insertNewPageInstance",
       {"ReturnID:return, ReportRef:int, PageName:text, PageReportRef:int, ContextUser:text"}},
      {"usp_updateReportPageInstance",
       {"ReportPageInstanceRef:int, PageName:text, PageReportRef:int, PageReportStatus:int, "
        "ContextUser:text"}},
      {"usp_getReportDefRefsFromReportRef", {"ReportRef:int"}},
      {"usp_getReportParameterPropsFromPageInstanceRef", {"PageInstanceRef:int"}},
      {"usp_getReportDefParamPropsFromReportDefRef", {"ParameterDefinitionRef:int"}},
      {"usp_updateReportParameter",
       {"ParameterRef:int, ParameterName:text, ParameterValue:text, ParameterPrompt:text, "
        "ParameterUserDefined:truth, ParameterValueType:int, ParameterContextRef:text, "
        "ParameterPublic:truth"}},
      {"usp_insertNewReportParameter",
       {"ReturnParamID:return, ParameterName:text, ParameterValue:text, ParameterPrompt:text, "
        "ParameterUserDefined:truth, ParameterValueType:int, ParameterContextRef:text, "
        "ParameterPublic:truth"}},
      {"usp_updateXrefReportParamTable",
       {"ReportPageInstanceRef:int, ReportParameterDefRef:int, ReportParameterRef:int, "
        "UserContext:text"}},
  };
  EXPECT_EQ(seen, expected);
  // Texts go out with their apostrophes doubled.
  EXPECT_EQ(pageNames,
            (std::set<std::string>{"Ann''s page", "Members'' evenings", "Spring talks"}));
}

}  // namespace
}  // namespace vexlan256::testing
