// Class `ReportParameterSet`: its dispatch table and its members. Loading, adding and
// saving are done in reports/.
#include "vexlan256/reportparameterset.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"
#include "reports/parameter_sets.hpp"

namespace vexlan256 {

using namespace glue;

namespace {

std::vector<ParamInfo> AddParameterParams() {
  using P = ParamInfo;
  using T = VarType;
  return {P{u"theParameterDefRef", T::Integer}, P{u"theParameterUserDefined", T::Boolean},
          P{u"theParameterName", T::String},    P{u"theParameterValue"},
          P{u"theParameterPrompt", T::String},  P{u"theParameterDataType", T::Long},
          P{u"theParameterRef", T::Long, true}, P{u"theParameterPublic", T::Boolean, true}};
}

auto AddParameterBody(void (ReportParameterSet::*add)(AddParameterArgs&)) {
  return [add](ReportParameterSet& self, Args& a) {
    AddParameterArgs x{.theParameterDefRef = Read<std::int16_t>(a[0]),
                       .theParameterUserDefined = Read<bool>(a[1]),
                       .theParameterName = Read<Text>(a[2]),
                       .theParameterValue = a[3],
                       .theParameterPrompt = Read<Text>(a[4]),
                       .theParameterDataType = Read<ReportParameterDataType>(a[5])};
    ReadOptional(a[6], x.theParameterRef);
    ReadOptional(a[7], x.theParameterPublic);
    (self.*add)(x);
    WriteBack(a, 0, x.theParameterDefRef);
    WriteBack(a, 1, x.theParameterUserDefined);
    WriteBack(a, 2, x.theParameterName);
    WriteBack(a, 3, x.theParameterValue);
    WriteBack(a, 4, x.theParameterPrompt);
    WriteBack(a, 5, x.theParameterDataType);
    WriteBack(a, 6, x.theParameterRef);
    WriteBack(a, 7, x.theParameterPublic);
    return Variant();
  };
}

}  // namespace

const ClassInfo& ReportParameterSetClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    using T = VarType;
    using S = ReportParameterSet;
    ClassBuilder<S> b(u"ReportParameterSet", u"{5571A257-7E37-4FAE-AE13-462F0261CAAF}",
                      u"{B68216C8-EF73-4D2D-B0A4-4110A1F652BA}");
    b.ReadOnly(u"NewEnum", T::Object, Get(&S::NewEnum));
    b.ReadOnly(u"ParameterCount", T::Integer, Get(&S::ParameterCount));
    b.Method(u"LoadReportParameters",
             {P{u"theReportPageInstanceRef", T::Long}, P{u"theReportRef", T::Integer},
              P{u"theUserContext", T::String}},
             T::Empty, [](S& self, Args& a) {
               auto pageInstanceRef = Read<std::int32_t>(a[0]);
               auto reportRef = Read<std::int16_t>(a[1]);
               auto context = Read<Text>(a[2]);
               self.LoadReportParameters(pageInstanceRef, reportRef, context);
               WriteBack(a, 0, pageInstanceRef);
               WriteBack(a, 1, reportRef);
               WriteBack(a, 2, context);
               return Variant();
             });
    b.Method(u"AddParameter", AddParameterParams(), T::Empty, AddParameterBody(&S::AddParameter));
    b.Method(u"privAddParameter", AddParameterParams(), T::Empty,
             AddParameterBody(&S::privAddParameter));
    b.Method(u"ClearReportParameters", {}, T::Empty, [](S& self, Args&) {
      self.ClearReportParameters();
      return Variant();
    });
    b.IndexedReadOnly(u"Item", {P{u"vIndex"}}, T::Object, [](S& self, Args& a) {
       return Wrap(self.Item(a[0]));
     }).Id(DispidDefault);
    b.Method(u"SaveReportParameters", {}, T::Empty, [](S& self, Args&) {
      self.SaveReportParameters();
      return Variant();
    });
    return b.Build();
  }();
  return info;
}

const ClassInfo& ReportParameterSet::Class() const { return ReportParameterSetClass(); }

std::shared_ptr<Enumerator> ReportParameterSet::NewEnum() const {
  return SetParameters_.Enumerate();
}
std::int16_t ReportParameterSet::ParameterCount() const {
  return static_cast<std::int16_t>(SetParameters_.Count());
}
std::shared_ptr<ReportParameter> ReportParameterSet::Item(Variant& vIndex) const {
  return SetParameters_.Item(vIndex);
}

reports::ParameterSetFields ReportParameterSet::Fields() {
  return {SetParameters_, SetUserContext_, SetPageInstanceRef_};
}

void ReportParameterSet::LoadReportParameters(std::int32_t& theReportPageInstanceRef,
                                              std::int16_t& theReportRef, Text& theUserContext) {
  auto f = Fields();
  reports::LoadReportParameters(f, theReportPageInstanceRef, theReportRef, theUserContext);
}
void ReportParameterSet::AddParameter(AddParameterArgs& a) {
  auto f = Fields();
  reports::AddParameter(f, a);
}
void ReportParameterSet::privAddParameter(AddParameterArgs& a) {
  auto f = Fields();
  reports::PrivAddParameter(f, a, reports::ReportConnection());
}
void ReportParameterSet::ClearReportParameters() {
  auto f = Fields();
  reports::ClearReportParameters(f);
}
void ReportParameterSet::SaveReportParameters() {
  auto f = Fields();
  reports::SaveReportParameters(f);
}

}  // namespace vexlan256
