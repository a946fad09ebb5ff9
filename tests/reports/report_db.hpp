// Reports made for a test on a fresh sample database, and the members' failures.
#pragma once

#include <functional>
#include <vector>

#include "support/db_fixture.hpp"
#include "vexlan256/report.hpp"

namespace vexlan256::testing {

struct Definition {
  const char16_t* pass;
  const char16_t* name;
  const char16_t* defaultValue;  // an SQL literal: u"'Leeds'" or u"NULL"
  int type;
};

class ReportDb : public SampleDbTest {
 protected:
  // A new report (render page "render.asp") with the definitions in order and one page
  // instance named `page` with running number 1; returns the report's number.
  std::int16_t NewReport(const std::vector<Definition>& definitions, const Text& page = u"Page") {
    Exec(
        u"INSERT INTO report (report_name, report_file_name_old, report_file_name_new, "
        u"report_status, asp_file_name_new, context_user) VALUES ('Test report', 'old.rpt', "
        u"'new.rpt', 1, 'render.asp', 'tester')");
    const Text report = Last(u"report");
    int order = 1;
    for (const Definition& d : definitions)
      Exec(
          u"INSERT INTO report_parameter_definition (report_ref, parameter_pass_name, "
          u"parameter_name, parameter_default_value, parameter_value_type, parameter_order, "
          u"parameter_prompt) VALUES (" +
          report + u", '" + d.pass + u"', '" + d.name + u"', " + d.defaultValue + u", " +
          ToText(d.type) + u", " + ToText(order++) + u", 'Prompt " + d.name + u"')");
    if (!page.empty())
      Exec(
          u"INSERT INTO report_page_instance (report_ref, page_name, page_report_ref, "
          u"page_report_status, context_user) VALUES (" +
          report + u", '" + page + u"', 1, 1, 'tester')");
    return static_cast<std::int16_t>(std::stoi(ToUtf8(report)));
  }
  std::int16_t SampleReport(const Text& name) {
    return Scalar(u"SELECT report_ref FROM report WHERE report_name = '" + name + u"'").ToInteger();
  }
  // The identity of the last row of a report table.
  Text Last(const Text& table) {
    return Scalar(u"SELECT max(" + table + u"_ref) FROM " + table).ToText();
  }
  std::int16_t LastPage() {
    return static_cast<std::int16_t>(std::stoi(ToUtf8(Last(u"report_page_instance"))));
  }
  std::int16_t DefinitionRef(const Text& name) {
    return Scalar(
               u"SELECT max(report_parameter_definition_ref) FROM "
               u"report_parameter_definition WHERE parameter_name = '" +
               name + u"'")
        .ToInteger();
  }
  // A saved parameter of the page instance for the named definition; `value` is an SQL
  // literal. Returns its number.
  std::int16_t SaveValue(std::int16_t page, const Text& definition, const Text& value) {
    Exec(
        u"INSERT INTO report_parameter (parameter_name, parameter_value, parameter_prompt, "
        u"parameter_user_defined, parameter_value_type, parameter_context_ref, "
        u"parameter_public) SELECT parameter_name, " +
        value +
        u", parameter_prompt, 0, parameter_value_type, 'tester', 1 FROM "
        u"report_parameter_definition WHERE report_parameter_definition_ref = " +
        ToText(DefinitionRef(definition)));
    const Text ref = Last(u"report_parameter");
    Exec(
        u"INSERT INTO report_page_instance_parameter (report_page_instance_ref, "
        u"report_parameter_definition_ref, report_parameter_ref, user_context) VALUES (" +
        ToText(page) + u", " + ToText(DefinitionRef(definition)) + u", " + ref + u", 'tester')");
    return static_cast<std::int16_t>(std::stoi(ToUtf8(ref)));
  }
  // Every row of a query, fields separated by "|", rows by new lines.
  std::string Rows(const Text& sql) {
    auto c = db::Open(db_.cs());
    auto rows = c->Open(sql);
    std::string out;
    for (; !rows->Eof(); rows->MoveNext()) {
      for (int i = 0; i < rows->FieldCount(); ++i)
        out += (i ? "|" : "") + ToUtf8(rows->Field(i).ToTextOrEmpty());
      out += "\n";
    }
    c->Close();
    return out;
  }
};

inline std::shared_ptr<ReportParameterSet> SetOf(const Report& r, const char16_t* pageKey) {
  Variant key(pageKey);
  return r.PageInstanceItem(key)->ParameterSet();
}

inline std::shared_ptr<ReportParameter> At(const ReportParameterSet& s, std::int32_t position) {
  Variant i(position);
  return s.Item(i);
}

// The number of the Error that `f` raises; 0 when it raises none.
inline std::int32_t FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number;
  }
  return 0;
}

}  // namespace vexlan256::testing
