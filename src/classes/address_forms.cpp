// Class `address`: the contact form members, typed and late-bound.
#include <functional>
#include <vector>

#include "classes/address_parts.hpp"
#include "classes/glue.hpp"
#include "contacts/forms/forms.hpp"

namespace vexlan256 {

namespace {

// The object's state and the name formats, as the form builders use them.
forms::FormObject FormsOf(address& self) {
  return forms::FormObject{
      self.LastError,
      self.IncludePafScript,
      [&self](TextView forenames) {
        Text s(forenames);
        return self.GetInitials(s);
      },
      [&self](TextView title, TextView surname, TextView forenames, TextView honours,
              TextView initials) {
        NameFormatArgs n{.Title = Text(title),
                         .Surname = Text(surname),
                         .Forenames = Text(forenames),
                         .Honour = Text(honours),
                         .Initials = Text(initials)};
        return self.GetSalutationName(n);
      },
  };
}

template <class T>
constexpr VarType DeclaredType() {
  if constexpr (std::is_same_v<T, std::int16_t>) return VarType::Integer;
  if constexpr (std::is_same_v<T, std::int32_t>) return VarType::Long;
  if constexpr (std::is_same_v<T, bool>) return VarType::Boolean;
  if constexpr (std::is_same_v<T, Text>) return VarType::String;
}

// One parameter of a long member: its declaration and the struct field it maps onto.
template <class S>
struct Field {
  ParamInfo param;
  std::function<void(S&, const Variant&)> read;
  std::function<Variant(const S&)> write;
};

template <class S, class T>
Field<S> Param(Text name, T S::*field, bool optional = true) {
  return Field<S>{ParamInfo{std::move(name), DeclaredType<T>(), optional, true},
                  [field](S& s, const Variant& v) { s.*field = glue::Read<T>(v); },
                  [field](const S& s) { return glue::Wrap(s.*field); }};
}

// Adds a long member: the given arguments fill the struct (omitted ones keep its
// defaults), and every passed by-reference argument receives the struct's value after
// the call.
template <class S, class Call>
void LongMember(ClassBuilder<address>& b, Text name, std::vector<Field<S>> fields, VarType result,
                Call call) {
  std::vector<ParamInfo> params;
  for (const auto& f : fields) params.push_back(f.param);
  b.Method(std::move(name), std::move(params), result,
           [fields = std::move(fields), call](address& self, Args& args) {
             S s;
             for (std::size_t i = 0; i < fields.size(); ++i)
               if (!args.missing(i)) fields[i].read(s, args[i]);
             Variant r(call(self, s));
             for (std::size_t i = 0; i < fields.size(); ++i)
               if (!args.missing(i)) args[i] = fields[i].write(s);
             return r;
           });
}

}  // namespace

Variant address::BuildAddress(BuildAddressArgs& a) {
  auto f = FormsOf(*this);
  return forms::BuildAddress(f, a);
}
Variant address::AddressDropDownList(AddressDropDownListArgs& a) {
  auto f = FormsOf(*this);
  return forms::AddressDropDownList(f, a);
}
Text address::BuildEmail(BuildEmailArgs& a) {
  auto f = FormsOf(*this);
  return forms::BuildEmail(f, a);
}
Variant address::BuildUser(BuildUserArgs& a) {
  auto f = FormsOf(*this);
  return forms::BuildUser(f, a);
}
Variant address::BuildCompany(BuildCompanyArgs& a) {
  auto f = FormsOf(*this);
  return forms::BuildCompany(f, a);
}
Variant address::BuildGrabDetails(BuildGrabDetailsArgs& a) {
  auto f = FormsOf(*this);
  return forms::BuildGrabDetails(f, a);
}
Variant address::BuildTelephone(BuildTelephoneArgs& a) {
  auto f = FormsOf(*this);
  return forms::BuildTelephone(f, a);
}

void AddAddressFormMembers(ClassBuilder<address>& b) {
  {
    using S = BuildAddressArgs;
    LongMember<S>(b, u"BuildAddress",
                  {Param(u"detailsbitwise", &S::detailsbitwise, false),
                   Param(u"mandatorybitwise", &S::mandatorybitwise, false),
                   Param(u"sfDisplayName", &S::sfDisplayName),
                   Param(u"sfDifferentiator", &S::sfDifferentiator),
                   Param(u"sfAdd1", &S::sfAdd1),
                   Param(u"sfAdd2", &S::sfAdd2),
                   Param(u"sfAdd3", &S::sfAdd3),
                   Param(u"sfTown", &S::sfTown),
                   Param(u"sfCounty", &S::sfCounty),
                   Param(u"sfPostcode", &S::sfPostcode),
                   Param(u"sfCountry", &S::sfCountry),
                   Param(u"sfCountryRef", &S::sfCountryRef),
                   Param(u"sfDefaultAddrssType", &S::sfDefaultAddrssType),
                   Param(u"sfAddressTypeList", &S::sfAddressTypeList),
                   Param(u"sfMain", &S::sfMain),
                   Param(u"sfShowMain", &S::sfShowMain),
                   Param(u"sfEntityType", &S::sfEntityType),
                   Param(u"sfSysRef", &S::sfSysRef),
                   Param(u"sfLocRef", &S::sfLocRef),
                   Param(u"sfPafPrefix", &S::sfPafPrefix),
                   Param(u"sfComments", &S::sfComments),
                   Param(u"connectionString", &S::connectionString)},
                  VarType::Variant, [](address& self, S& s) { return self.BuildAddress(s); });
  }
  {
    using S = AddressDropDownListArgs;
    LongMember<S>(
        b, u"AddressDropDownList",
        {Param(u"AddressTypes", &S::AddressTypes, false), Param(u"DefaultID", &S::DefaultID),
         Param(u"SelectID", &S::SelectID), Param(u"ContainsBoolean", &S::ContainsBoolean),
         Param(u"ContainsLookupType", &S::ContainsLookupType),
         Param(u"connectionString", &S::connectionString)},
        VarType::Variant, [](address& self, S& s) { return self.AddressDropDownList(s); });
  }
  {
    using S = BuildEmailArgs;
    LongMember<S>(
        b, u"BuildEmail",
        {Param(u"sfEmail", &S::sfEmail), Param(u"Main", &S::Main), Param(u"readOnly", &S::readOnly),
         Param(u"sfEmailType", &S::sfEmailType), Param(u"sfEmailTypeList", &S::sfEmailTypeList),
         Param(u"NoMain", &S::NoMain), Param(u"sfContainsBoolean", &S::sfContainsBoolean),
         Param(u"sfContainsLookupType", &S::sfContainsLookupType),
         Param(u"connectionString", &S::connectionString)},
        VarType::String, [](address& self, S& s) { return self.BuildEmail(s); });
  }
  {
    using S = BuildUserArgs;
    LongMember<S>(b, u"BuildUser",
                  {Param(u"detailsbitwise", &S::detailsbitwise, false),
                   Param(u"mandatorybitwise", &S::mandatorybitwise, false),
                   Param(u"IsUpdate", &S::IsUpdate, false),
                   Param(u"readOnly", &S::readOnly, false),
                   Param(u"sfTitle", &S::sfTitle),
                   Param(u"sfForename", &S::sfForename),
                   Param(u"sfSurname", &S::sfSurname),
                   Param(u"sfDOB", &S::sfDOB),
                   Param(u"sfGender", &S::sfGender),
                   Param(u"sfEmail", &S::sfEmail),
                   Param(u"sfTelSTD", &S::sfTelSTD),
                   Param(u"sfTelNo", &S::sfTelNo),
                   Param(u"sfTelExt", &S::sfTelExt),
                   Param(u"sfFaxSTD", &S::sfFaxSTD),
                   Param(u"sfFaxNo", &S::sfFaxNo),
                   Param(u"sfFaxExt", &S::sfFaxExt),
                   Param(u"readonlybitwise", &S::readonlybitwise),
                   Param(u"Override", &S::Override),
                   Param(u"sfEmailType", &S::sfEmailType),
                   Param(u"sfEmailTypeList", &S::sfEmailTypeList),
                   Param(u"sfTelephoneType", &S::sfTelephoneType),
                   Param(u"sfTelephoneTypeList", &S::sfTelephoneTypeList),
                   Param(u"sfFaxType", &S::sfFaxType),
                   Param(u"sfFaxTypeList", &S::sfFaxTypeList),
                   Param(u"sfNINumber", &S::sfNINumber),
                   Param(u"sfCustom", &S::sfCustom),
                   Param(u"connectionString", &S::connectionString),
                   Param(u"sSalutation", &S::sSalutation),
                   Param(u"sHonours", &S::sHonours),
                   Param(u"iAlternateMandBitwise", &S::iAlternateMandBitwise),
                   Param(u"iAlternateViewBitwise", &S::iAlternateViewBitwise),
                   Param(u"iAlternateROBitwise", &S::iAlternateROBitwise),
                   Param(u"iEditableIfEmptybitwise", &S::iEditableIfEmptybitwise),
                   Param(u"IsPortal", &S::IsPortal)},
                  VarType::Variant, [](address& self, S& s) { return self.BuildUser(s); });
  }
  {
    using S = BuildCompanyArgs;
    LongMember<S>(b, u"BuildCompany",
                  {Param(u"detailsbitwise", &S::detailsbitwise, false),
                   Param(u"mandatorybitwise", &S::mandatorybitwise, false),
                   Param(u"IsUpdate", &S::IsUpdate, false),
                   Param(u"readOnly", &S::readOnly, false),
                   Param(u"sfCompanyName", &S::sfCompanyName),
                   Param(u"sfEmail", &S::sfEmail),
                   Param(u"sfTelSTD", &S::sfTelSTD),
                   Param(u"sfTelNo", &S::sfTelNo),
                   Param(u"sfTelExt", &S::sfTelExt),
                   Param(u"sfFaxSTD", &S::sfFaxSTD),
                   Param(u"sfFaxNo", &S::sfFaxNo),
                   Param(u"sfFaxExt", &S::sfFaxExt),
                   Param(u"readonlybitwise", &S::readonlybitwise),
                   Param(u"Override", &S::Override),
                   Param(u"sfEmailType", &S::sfEmailType),
                   Param(u"sfEmailTypeList", &S::sfEmailTypeList),
                   Param(u"sfTelephoneType", &S::sfTelephoneType),
                   Param(u"sfTelephoneTypeList", &S::sfTelephoneTypeList),
                   Param(u"sfFaxType", &S::sfFaxType),
                   Param(u"sfFaxTypeList", &S::sfFaxTypeList),
                   Param(u"sfCustom", &S::sfCustom),
                   Param(u"sfParentName", &S::sfParentName),
                   Param(u"ParentRef", &S::ParentRef),
                   Param(u"sfOrgType", &S::sfOrgType),
                   Param(u"sfOrgTypeList", &S::sfOrgTypeList),
                   Param(u"sfOrgTypeRef", &S::sfOrgTypeRef),
                   Param(u"sfOrgSts", &S::sfOrgSts),
                   Param(u"sfOrgStsList", &S::sfOrgStsList),
                   Param(u"sfOrgStsRef", &S::sfOrgStsRef),
                   Param(u"connectionString", &S::connectionString),
                   Param(u"showParent", &S::showParent),
                   Param(u"iHeadCount", &S::iHeadCount)},
                  VarType::Variant, [](address& self, S& s) { return self.BuildCompany(s); });
  }
  {
    using S = BuildGrabDetailsArgs;
    LongMember<S>(b, u"BuildGrabDetails",
                  {Param(u"detailsbitwise", &S::detailsbitwise, false),
                   Param(u"emptybitwise", &S::emptybitwise, false),
                   Param(u"sfTitle", &S::sfTitle),
                   Param(u"sfForename", &S::sfForename),
                   Param(u"sfSurname", &S::sfSurname),
                   Param(u"sfDOB", &S::sfDOB),
                   Param(u"sfGender", &S::sfGender),
                   Param(u"sfEmail", &S::sfEmail),
                   Param(u"sfTelSTD", &S::sfTelSTD),
                   Param(u"sfTelNo", &S::sfTelNo),
                   Param(u"sfTelExt", &S::sfTelExt),
                   Param(u"sfFaxSTD", &S::sfFaxSTD),
                   Param(u"sfFaxNo", &S::sfFaxNo),
                   Param(u"sfFaxExt", &S::sfFaxExt),
                   Param(u"sfNINumber", &S::sfNINumber),
                   Param(u"sfEmailType", &S::sfEmailType),
                   Param(u"sfEmailTypeList", &S::sfEmailTypeList),
                   Param(u"sfTelephoneType", &S::sfTelephoneType),
                   Param(u"sfTelephoneTypeList", &S::sfTelephoneTypeList),
                   Param(u"sfFaxType", &S::sfFaxType),
                   Param(u"sfFaxTypeList", &S::sfFaxTypeList),
                   Param(u"connectionString", &S::connectionString),
                   Param(u"sfSalutation", &S::sfSalutation),
                   Param(u"sfHonours", &S::sfHonours),
                   Param(u"detailsbitwise1", &S::detailsbitwise1),
                   Param(u"emptybitwise1", &S::emptybitwise1)},
                  VarType::Variant, [](address& self, S& s) { return self.BuildGrabDetails(s); });
  }
  {
    using S = BuildTelephoneArgs;
    LongMember<S>(b, u"BuildTelephone",
                  {Param(u"TelephoneRef", &S::TelephoneRef, false), Param(u"IsNew", &S::IsNew),
                   Param(u"AddType", &S::AddType), Param(u"IsMain", &S::IsMain),
                   Param(u"sfEmailTypeList", &S::sfEmailTypeList),
                   Param(u"connectionString", &S::connectionString),
                   Param(u"HTMLNameDifferentiator", &S::HTMLNameDifferentiator),
                   Param(u"mainTurnOffTickBoxOption", &S::mainTurnOffTickBoxOption)},
                  VarType::Variant, [](address& self, S& s) { return self.BuildTelephone(s); });
  }
}

}  // namespace vexlan256
