// Class `MailMerge`: its dispatch table, common members and public fields.
#include "vexlan256/mailmerge.hpp"

#include "classes/classes.hpp"
#include "classes/common_members.hpp"
#include "classes/glue.hpp"
#include "classes/struct_args.hpp"
#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "mailmerge/mailmerge.hpp"

namespace vexlan256 {

using namespace glue;

const ClassInfo& MailMergeClass() {
  static const ClassInfo info = [] {
    using P = ParamInfo;
    using T = VarType;
    using M = MailMerge;
    ClassBuilder<M> b(u"MailMerge", u"{89B4D75F-D3DE-4CCA-811B-C1F1675CA7D7}",
                      u"{348BEF13-D7B0-49E1-A768-E908905AB946}");
    AddCommonMembers(b, false);
    b.Property(u"clearSqlMergeObj", T::Boolean, FieldGet(&M::clearSqlMergeObj),
               FieldLet(&M::clearSqlMergeObj));
    b.Property(u"clearMergeObj", T::Boolean, FieldGet(&M::clearMergeObj),
               FieldLet(&M::clearMergeObj));

    b.Method(u"addMergeField", {P{u"Description"}, P{u"MergeField"}}, T::Empty,
             [](M& self, Args& a) {
               self.addMergeField(a[0], a[1]);
               return Variant();
             });
    b.Method(u"addSqlField", {P{u"sql"}, P{u"MergeField"}}, T::Empty, [](M& self, Args& a) {
      self.addSqlField(a[0], a[1]);
      return Variant();
    });
    b.Method(u"ReturnMergeOptionsList", {}, T::String,
             [](M& self, Args&) { return Variant(self.ReturnMergeOptionsList()); });
    b.Method(u"ClearMergeList", {}, T::Empty, [](M& self, Args&) {
      self.ClearMergeList();
      return Variant();
    });
    b.Method(u"ClearSqlList", {}, T::Empty, [](M& self, Args&) {
      self.ClearSqlList();
      return Variant();
    });
    using G = GetMergeFieldsArgs;
    StructMethod<M, G, void>(b, u"GetMergeFields",
                             {{u"group", &G::group, false},
                              {u"clear", &G::clear},
                              {u"connectionString", &G::connectionString}},
                             T::Empty, &M::GetMergeFields);
    using E = BuildEmailTextArgs;
    StructMethod<M, E, Text>(b, u"BuildEmailText",
                             {{u"emailBody", &E::emailBody, false},
                              {u"emailRef", &E::emailRef, false},
                              {u"group", &E::group, false},
                              {u"ReturnIfMergeValuesFalse", &E::ReturnIfMergeValuesFalse},
                              {u"connectionString", &E::connectionString}},
                             T::String, &M::BuildEmailText);
    using A = GetEmailAddressesArgs;
    StructMethod<M, A, Text>(
        b, u"GetEmailAddresses",
        {{u"emailRefs", &A::emailRefs, false}, {u"connectionString", &A::connectionString}},
        T::String, &M::GetEmailAddresses);
    RefMethod(b, u"GetEmailAddress", {u"emailRef"}, T::String, &M::GetEmailAddress);
    RefMethod(b, u"GetIndividualRef", {u"emailRef"}, T::Long, &M::GetIndividualRef);
    RefMethod(b, u"CheckEmailAddress", {u"emailAddress"}, T::Boolean, &M::CheckEmailAddress);
    return b.Build();
  }();
  return info;
}

const ClassInfo& MailMerge::Class() const { return MailMergeClass(); }

void MailMerge::SysDebug(bool& bDebug) { common::SetSysDebug(bDebug); }
void MailMerge::OnErrorOnly(bool& bErrOnly) { common::SetOnErrorOnly(bErrOnly); }
void MailMerge::RemoteHostIP(Text& IPAddress) { common::SetRemoteHostIP(IPAddress); }
void MailMerge::Connection(Text& connectionString) { common::SetConnection(connectionString); }
void MailMerge::TextID(std::int32_t& TxtID) { common::SetTextID(TxtID); }

void MailMerge::addMergeField(Variant& Description, Variant& MergeField) {
  mailmerge::Add(MergeFieldList_, MergeField.ToText(), Description.ToText());
}
void MailMerge::addSqlField(Variant& sql, Variant& MergeField) {
  mailmerge::Add(MergeSqlList_, MergeField.ToText(), sql.ToText());
}
Text MailMerge::ReturnMergeOptionsList() { return mailmerge::OptionsList(MergeFieldList_); }
void MailMerge::ClearMergeList() { MergeFieldList_.clear(); }
void MailMerge::ClearSqlList() { MergeSqlList_.clear(); }

void MailMerge::GetMergeFields(GetMergeFieldsArgs& a) {
  const MemberCall call;
  mailmerge::GetMergeFields(MergeFieldList_, clearMergeObj, a.group, a.clear, a.connectionString,
                            {LastSql, LastError});
}

void MailMerge::LoadSqlFields(std::int32_t group) {
  const MemberCall call;
  mailmerge::LoadSqlFields(MergeSqlList_, clearSqlMergeObj, group, {LastSql, LastError});
}

std::int32_t MailMerge::GetMemberRef(std::int32_t individual, std::int32_t organisation) {
  const MemberCall call;
  return mailmerge::GetMemberRef(individual, organisation, {LastSql, LastError});
}

Text MailMerge::BuildEmailText(BuildEmailTextArgs& a) {
  const MemberCall call;
  return mailmerge::BuildEmailText(a.emailBody, MergeSqlList_,
                                   {.emailRef = a.emailRef,
                                    .group = a.group,
                                    .returnIfMergeValuesFalse = a.ReturnIfMergeValuesFalse,
                                    .reloadStatements = clearSqlMergeObj,
                                    .connectionString = a.connectionString},
                                   {LastSql, LastError});
}

Text MailMerge::GetEmailAddresses(GetEmailAddressesArgs& a) {
  const MemberCall call;
  MergeFieldList_.clear();
  return mailmerge::GetEmailAddresses(a.emailRefs, a.connectionString, {LastSql, LastError});
}

Text MailMerge::GetEmailAddress(std::int32_t& emailRef) {
  const MemberCall call;
  return mailmerge::GetEmailAddress(emailRef, {LastSql, LastError});
}

std::int32_t MailMerge::GetIndividualRef(std::int32_t& emailRef) {
  const MemberCall call;
  return mailmerge::GetIndividualRef(emailRef);
}

bool MailMerge::CheckEmailAddress(Text& emailAddress) { return IsValidEmail(emailAddress); }

}  // namespace vexlan256
