// Class `Report`: its dispatch table and its members. Loading, saving and the render
// URL are done in reports/.
#include "vexlan256/report.hpp"

#include "classes/classes.hpp"
#include "classes/glue.hpp"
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

    b.Method(u"LoadReport",
             {P{u"theReportRef", T::Integer}, P{u"theUserContext", T::String, true},
              P{u"theConnectionString", T::String, true}},
             T::Empty, [](Report& r, Args& a) {
               LoadReportArgs x{.theReportRef = Read<std::int16_t>(a[0])};
               ReadOptional(a[1], x.theUserContext);
               ReadOptional(a[2], x.theConnectionString);
               r.LoadReport(x);
               WriteBack(a, 0, x.theReportRef);
               WriteBack(a, 1, x.theUserContext);
               WriteBack(a, 2, x.theConnectionString);
               return Variant();
             });
    b.Method(u"CreateNewPageInstance",
             {P{u"theReportRef", T::Integer}, P{u"thePageName", T::String},
              P{u"theUserContext", T::String, true}, P{u"theConnectionString", T::String, true}},
             T::Empty, [](Report& r, Args& a) {
               CreateNewPageInstanceArgs x{.theReportRef = Read<std::int16_t>(a[0]),
                                           .thePageName = Read<Text>(a[1])};
               ReadOptional(a[2], x.theUserContext);
               ReadOptional(a[3], x.theConnectionString);
               r.CreateNewPageInstance(x);
               WriteBack(a, 0, x.theReportRef);
               WriteBack(a, 1, x.thePageName);
               WriteBack(a, 2, x.theUserContext);
               WriteBack(a, 3, x.theConnectionString);
               return Variant();
             });
    b.Method(u"SaveReport", {}, T::Empty, [](Report& r, Args&) {
      r.SaveReport();
      return Variant();
    });
    b.Method(u"SetupReportToRender",
             {P{u"theReportRef", T::Integer}, P{u"theReportPageRef", T::Long},
              P{u"strConnectionString", T::String, true}},
             T::Empty, [](Report& r, Args& a) {
               SetupReportToRenderArgs x{.theReportRef = Read<std::int16_t>(a[0]),
                                         .theReportPageRef = Read<std::int32_t>(a[1])};
               ReadOptional(a[2], x.strConnectionString);
               r.SetupReportToRender(x);
               WriteBack(a, 0, x.theReportRef);
               WriteBack(a, 1, x.theReportPageRef);
               WriteBack(a, 2, x.strConnectionString);
               return Variant();
             });

    b.Method(u"ReportRenderURL",
             {P{u"theGlobalHashKey", T::String}, P{u"ReportPageInstanceRef", T::Long, true}},
             T::String, [](Report& r, Args& a) {
               ReportRenderURLArgs x{.theGlobalHashKey = Read<Text>(a[0])};
               ReadOptional(a[1], x.ReportPageInstanceRef);
               Text url = r.ReportRenderURL(x);
               WriteBack(a, 0, x.theGlobalHashKey);
               WriteBack(a, 1, x.ReportPageInstanceRef);
               return Variant(url);
             });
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
