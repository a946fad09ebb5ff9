#include "reports/parameter_sets.hpp"

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "reports/procedures.hpp"

namespace vexlan256::reports {

std::shared_ptr<db::Connection>& ReportConnection() {
  thread_local std::shared_ptr<db::Connection> connection;
  return connection;
}

void LoadReportParameters(ParameterSetFields& s, std::int32_t pageInstanceRef,
                          std::int16_t reportRef, const Text& userContext) {
  auto& connection = ReportConnection();
  // A connection left open by a failed load is replaced (and so released) here.
  connection = OpenConnection();
  ClearReportParameters(s);
  s.SetUserContext = userContext;
  s.SetPageInstanceRef = pageInstanceRef;

  auto defaults = Procedure(connection, u"usp_getReportDefRefsFromReportRef")
                      .Integer(u"ReportRef", reportRef)
                      .Execute();
  for (; !defaults->Eof(); defaults->MoveNext()) {
    const db::RowSet& row = *defaults;
    // Braced initialisers run in order: a NULL fails at the column that holds it.
    const AddParameterArgs a{
        .theParameterDefRef = Int16Column(row, u"ReportParameterDefinition_REF"),
        .theParameterUserDefined = false,
        .theParameterName = TextColumn(row, u"ParameterName"),
        .theParameterValue = row.Field(u"ParameterDefaultValue"),
        .theParameterPrompt = TextColumn(row, u"ParameterPrompt"),
        .theParameterDataType =
            static_cast<ReportParameterDataType>(Int32Column(row, u"ParameterValueType")),
        .theParameterRef = 0,
        .theParameterPublic = false};
    PrivAddParameter(s, a, connection);
  }
  defaults->Close();

  auto saved = Procedure(connection, u"usp_getReportParameterPropsFromPageInstanceRef")
                   .Integer(u"PageInstanceRef", s.SetPageInstanceRef)
                   .Execute();
  for (; !saved->Eof(); saved->MoveNext()) {
    const db::RowSet& row = *saved;
    const AddParameterArgs a{
        .theParameterDefRef = Int16Column(row, u"ReportParameterDefinition_REF"),
        .theParameterUserDefined = TruthColumn(row, u"rpParameterUserDefined"),
        .theParameterName = TextColumn(row, u"rpParametername"),
        .theParameterValue = row.Field(u"rpparametervalue"),
        .theParameterPrompt = TextColumn(row, u"ParameterPrompt"),
        .theParameterDataType =
            static_cast<ReportParameterDataType>(Int32Column(row, u"rpparameterValueType")),
        .theParameterRef = Int32Column(row, u"reportparameter_REF"),
        .theParameterPublic = TruthColumn(row, u"parameterpublic")};
    PrivAddParameter(s, a, connection);
  }
  saved->Close();
  connection->Close();
  connection.reset();
}

void PrivAddParameter(ParameterSetFields& s, const AddParameterArgs& a,
                      const std::shared_ptr<db::Connection>& connection) {
  const Text key = ToText(a.theParameterDefRef);
  const Variant index(key);
  if (s.SetParameters.Exists(index)) s.SetParameters.Remove(index);

  auto definition = Procedure(connection, u"usp_getReportDefParamPropsFromReportDefRef")
                        .Integer(u"ParameterDefinitionRef", a.theParameterDefRef)
                        .Execute();
  auto p = std::make_shared<ReportParameter>();
  p->ParameterRef(a.theParameterRef);
  p->ParameterDefinitionRef(a.theParameterDefRef);
  p->ParameterUserDefined(a.theParameterUserDefined);
  p->ParameterName(a.theParameterName);
  p->ParameterValue(a.theParameterValue);
  p->ParameterPrompt(a.theParameterPrompt);
  p->ParameterDataType(a.theParameterDataType);
  // An unknown definition has no row: reading it fails and nothing is added.
  const db::RowSet& row = *definition;
  p->ParameterDefName(TextColumn(row, u"ParameterName"));
  p->ParameterDefPassName(TextColumn(row, u"ParameterPassName"));
  p->ParameterDefDefaultValue(TextColumn(row, u"ParameterDefaultValue"));
  p->ParameterDefValueType(
      static_cast<ReportParameterDataType>(Int32Column(row, u"ParameterValueType")));
  p->ParameterDefOrder(Int16Column(row, u"ParameterOrder"));
  p->ParameterDefPrompt(TextColumn(row, u"ParameterPrompt"));
  p->ParameterUserContext(s.SetUserContext);
  p->ParameterPublic(a.theParameterPublic);
  s.SetParameters.Add(std::move(p), key);
  definition->Close();
}

void AddParameter(ParameterSetFields& s, const AddParameterArgs& a) {
  auto& connection = ReportConnection();
  connection = OpenConnection();
  PrivAddParameter(s, a, connection);
  connection->Close();
  connection.reset();
}

void ClearReportParameters(ParameterSetFields& s) {
  s.SetParameters = KeyedList<ReportParameter>();
}

namespace {

void SaveEveryParameter(ParameterSetFields& s) {
  auto connection = OpenConnection();
  const std::int32_t count = s.SetParameters.Count();
  for (std::int32_t i = 1; i <= count; ++i) {
    const auto& p = s.SetParameters.Item(Variant(i));
    // The seven values common to update and insert, in the procedures' order. Texts are
    // sent as held, with apostrophes doubled (the procedures undo the doubling), so that
    // what was loaded is stored back unchanged: the display form would turn a stored
    // "''" into "'" and the value's trimming would drop its spaces.
    auto values = [&](Procedure& proc) {
      proc.Text255(u"ParameterName", SqlQuote(ObjectFields::HeldName(*p)))
          .Text255(u"ParameterValue", SqlQuote(ObjectFields::HeldValue(*p).ToText()))
          .Text255(u"ParameterPrompt", SqlQuote(ObjectFields::HeldPrompt(*p)))
          .Truth(u"ParameterUserDefined", p->ParameterUserDefined())
          .Integer(u"ParameterValueType", p->ParameterDataType())
          .Text255(u"ParameterContextRef", SqlQuote(s.SetUserContext))
          .Truth(u"ParameterPublic", p->ParameterPublic());
    };
    std::int32_t number = 0;
    if (p->ParameterRef() != 0) {
      Procedure update(connection, u"usp_updateReportParameter");
      update.Integer(u"ParameterRef", p->ParameterRef());
      values(update);
      update.Execute();
      number = p->ParameterRef();
    } else {
      // The new number links the row; the parameter itself keeps ParameterRef 0.
      Procedure insert(connection, u"usp_insertNewReportParameter");
      insert.ReturnValue(u"ReturnParamID");
      values(insert);
      insert.Execute();
      number = insert.Value(u"ReturnParamID").ToLong();
    }
    Procedure(connection, u"usp_updateXrefReportParamTable")
        .Integer(u"ReportPageInstanceRef", s.SetPageInstanceRef)
        .Integer(u"ReportParameterDefRef", p->ParameterDefinitionRef())
        .Integer(u"ReportParameterRef", number)
        .Text255(u"UserContext", SqlQuote(s.SetUserContext))
        .Execute();
  }
  connection->Close();
}

}  // namespace

void SaveReportParameters(ParameterSetFields& s) {
  // Every parameter and its link land together, or none does.
  AsOneUnit([&] { SaveEveryParameter(s); });
}

}  // namespace vexlan256::reports
