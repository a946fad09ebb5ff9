// Class `Report`: its dispatch table and its members. Loading, saving and the render
// URL are done in reports/.
#include "vexlan256/report.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"
#include "classes/struct_args.hpp"
#include "reports/model.hpp"
#include "reports/persistence.hpp"
#include "reports/render_url.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& ReportClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    using T = VarType;
    ClassBuilder<Report> b(u"Report", u"{FBF1D931-BA8F-468D-98C4-21B3833A6868}",
                           u"{DFB2EFAC-613F-4951-A2F7-F9EB9A75597C}");
    b.ReadOnly(u"Report_REF", T::Integer, Get(&Report::Report_REF));
    b.Property(u"ReportName", T::String, Get(&Report::ReportName), Let(&Report::ReportName));
    b.ReadOnly(u"ReportFileNameOld", T::String, Get(&Report::ReportFileNameOld));
    b.ReadOnly(u"ReportFileNameNew", T::String, Get(&Report::ReportFileNameNew));
    b.Property(u"ReportStatus", T::Long, Get(&Report::ReportStatus), Let(&Report::ReportStatus));
    b.Property(u"ReportUserContext", T::String, Get(&Report::ReportUserContext),
               Let(&Report::ReportUserContext));

    b.ReadOnly(u"PageInstanceCount", T::Integer, Get(&Report::PageInstanceCount));
    b.ReadOnly(u"NewEnum", T::Object, Get(&Report::NewEnum)).Id(DispidNewEnum);
    b.IndexedReadOnly(u"PageInstanceItem", {P{u"vIndex"}}, T::Object, [](Report& r, Args& a) {
       return Wrap(r.PageInstanceItem(a[0]));
     }).Id(DispidDefault);
    b.ReadOnly(u"OriginalParameterCount", T::Integer, Get(&Report::OriginalParameterCount));
    b.IndexedReadOnly(u"OriginalParameterItem", {P{u"vIndex"}}, T::Object,
                      [](Report& r, Args& a) { return Wrap(r.OriginalParameterItem(a[0])); });
    b.ReadOnly(u"CurrentPageInstance", T::Object, Get(&Report::CurrentPageInstance));

    using A1 = LoadReportArgs;
    StructMethod<Report, A1, void>(b, u"LoadReport",
                                   {{u"theReportRef", &A1::theReportRef, false},
                                    {u"theUserContext", &A1::theUserContext},
                                    {u"theConnectionString", &A1::theConnectionString}},
                                   T::Empty, &Report::LoadReport);
    using A2 = CreateNewPageInstanceArgs;
    StructMethod<Report, A2, void>(b, u"CreateNewPageInstance",
                                   {{u"theReportRef", &A2::theReportRef, false},
                                    {u"thePageName", &A2::thePageName, false},
                                    {u"theUserContext", &A2::theUserContext},
                                    {u"theConnectionString", &A2::theConnectionString}},
                                   T::Empty, &Report::CreateNewPageInstance);
    b.Method(u"SaveReport", {}, T::Empty, [](Report& r, Args&) {
      r.SaveReport();
      return Variant();
    });
    using A3 = SetupReportToRenderArgs;
    StructMethod<Report, A3, void>(b, u"SetupReportToRender",
                                   {{u"theReportRef", &A3::theReportRef, false},
                                    {u"theReportPageRef", &A3::theReportPageRef, false},
                                    {u"strConnectionString", &A3::strConnectionString}},
                                   T::Empty, &Report::SetupReportToRender);

    using A4 = ReportRenderURLArgs;
    StructMethod<Report, A4, Text>(b, u"ReportRenderURL",
                                   {{u"theGlobalHashKey", &A4::theGlobalHashKey, false},
                                    {u"ReportPageInstanceRef", &A4::ReportPageInstanceRef}},
                                   T::String, &Report::ReportRenderURL);
    return b.Build();
  }();
  return info;
}

const ClassInfo& Report::Class() const { return ReportClass(); }

std::int16_t Report::Report_REF() const { return Report_REF_; }
Text Report::ReportName() const { return ReportName_; }
void Report::ReportName(const Text& value) { ReportName_ = value; }
Text Report::ReportFileNameOld() const { return ReportFileNameOld_; }
Text Report::ReportFileNameNew() const { return ReportFileNameNew_; }
ReportStatusEnum Report::ReportStatus() const { return ReportStatus_; }
void Report::ReportStatus(ReportStatusEnum value) { ReportStatus_ = value; }
Text Report::ReportUserContext() const { return ReportUserContext_; }
void Report::ReportUserContext(const Text& value) { ReportUserContext_ = value; }

std::int16_t Report::PageInstanceCount() const {
  return static_cast<std::int16_t>(PageInstances_.Count());
}
std::shared_ptr<Enumerator> Report::NewEnum() const { return PageInstances_.Enumerate(); }
std::shared_ptr<ReportPageInstance> Report::PageInstanceItem(Variant& vIndex) const {
  return PageInstances_.Item(vIndex);
}
std::int16_t Report::OriginalParameterCount() const {
  if (!OriginalParameters_) Raise(err::ObjectNotSet);
  return static_cast<std::int16_t>(OriginalParameters_->Count());
}
std::shared_ptr<ReportOriginalParameter> Report::OriginalParameterItem(Variant& vIndex) const {
  if (!OriginalParameters_) Raise(err::ObjectNotSet);
  return OriginalParameters_->Item(vIndex);
}
std::shared_ptr<ReportPageInstance> Report::CurrentPageInstance() const {
  return PageInstances_.Item(Variant(ToText(CurrentPageInstanceRef_)));
}

reports::ReportFields Report::Fields() {
  return {Report_REF_,        ReportName_,     ReportFileNameOld_,
          ReportFileNameNew_, ReportStatus_,   PageInstances_,
          ReportUserContext_, RenderPageName_, CurrentPageInstanceRef_,
          OriginalParameters_};
}

void Report::LoadReport(LoadReportArgs& a) {
  auto f = Fields();
  reports::LoadReport(f, a.theReportRef, a.theUserContext, a.theConnectionString);
}
void Report::CreateNewPageInstance(CreateNewPageInstanceArgs& a) {
  auto f = Fields();
  reports::CreateNewPageInstance(f, a.theReportRef, a.thePageName, a.theUserContext,
                                 a.theConnectionString);
}
void Report::SaveReport() {
  auto f = Fields();
  reports::SaveReport(f);
}
void Report::SetupReportToRender(SetupReportToRenderArgs& a) {
  auto f = Fields();
  reports::SetupReportToRender(f, a.theReportRef, a.theReportPageRef, a.strConnectionString);
}
Text Report::ReportRenderURL(ReportRenderURLArgs& a) {
  return reports::ReportRenderURL(Fields(), a.theGlobalHashKey, a.ReportPageInstanceRef);
}

}  // namespace vexlan256
