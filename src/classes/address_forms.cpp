// Class `address`: the contact form members, typed and late-bound.
#include "classes/address_parts.hpp"
#include "classes/struct_args.hpp"
#include "contacts/forms/forms.hpp"
#include "data_access/data_access.hpp"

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

}  // namespace

Variant address::BuildAddress(BuildAddressArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::BuildAddress(f, a);
}
Variant address::AddressDropDownList(AddressDropDownListArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::AddressDropDownList(f, a);
}
Text address::BuildEmail(BuildEmailArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::BuildEmail(f, a);
}
Variant address::BuildUser(BuildUserArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::BuildUser(f, a);
}
Variant address::BuildCompany(BuildCompanyArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::BuildCompany(f, a);
}
Variant address::BuildGrabDetails(BuildGrabDetailsArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::BuildGrabDetails(f, a);
}
Variant address::BuildTelephone(BuildTelephoneArgs& a) {
  const MemberCall call;
  auto f = FormsOf(*this);
  return forms::BuildTelephone(f, a);
}

void AddAddressFormMembers(ClassBuilder<address>& b) {
  {
    using S = BuildAddressArgs;
    StructMethod<address, S, Variant>(b, u"BuildAddress",
                                      {{u"detailsbitwise", &S::detailsbitwise, false},
                                       {u"mandatorybitwise", &S::mandatorybitwise, false},
                                       {u"sfDisplayName", &S::sfDisplayName},
                                       {u"sfDifferentiator", &S::sfDifferentiator},
                                       {u"sfAdd1", &S::sfAdd1},
                                       {u"sfAdd2", &S::sfAdd2},
                                       {u"sfAdd3", &S::sfAdd3},
                                       {u"sfTown", &S::sfTown},
                                       {u"sfCounty", &S::sfCounty},
                                       {u"sfPostcode", &S::sfPostcode},
                                       {u"sfCountry", &S::sfCountry},
                                       {u"sfCountryRef", &S::sfCountryRef},
                                       {u"sfDefaultAddrssType", &S::sfDefaultAddrssType},
                                       {u"sfAddressTypeList", &S::sfAddressTypeList},
                                       {u"sfMain", &S::sfMain},
                                       {u"sfShowMain", &S::sfShowMain},
                                       {u"sfEntityType", &S::sfEntityType},
                                       {u"sfSysRef", &S::sfSysRef},
                                       {u"sfLocRef", &S::sfLocRef},
                                       {u"sfPafPrefix", &S::sfPafPrefix},
                                       {u"sfComments", &S::sfComments},
                                       {u"connectionString", &S::connectionString}},
                                      VarType::Variant, &address::BuildAddress);
  }
  {
    using S = AddressDropDownListArgs;
    StructMethod<address, S, Variant>(b, u"AddressDropDownList",
                                      {{u"AddressTypes", &S::AddressTypes, false},
                                       {u"DefaultID", &S::DefaultID},
                                       {u"SelectID", &S::SelectID},
                                       {u"ContainsBoolean", &S::ContainsBoolean},
                                       {u"ContainsLookupType", &S::ContainsLookupType},
                                       {u"connectionString", &S::connectionString}},
                                      VarType::Variant, &address::AddressDropDownList);
  }
  {
    using S = BuildEmailArgs;
    StructMethod<address, S, Text>(b, u"BuildEmail",
                                   {{u"sfEmail", &S::sfEmail},
                                    {u"Main", &S::Main},
                                    {u"readOnly", &S::readOnly},
                                    {u"sfEmailType", &S::sfEmailType},
                                    {u"sfEmailTypeList", &S::sfEmailTypeList},
                                    {u"NoMain", &S::NoMain},
                                    {u"sfContainsBoolean", &S::sfContainsBoolean},
                                    {u"sfContainsLookupType", &S::sfContainsLookupType},
                                    {u"connectionString", &S::connectionString}},
                                   VarType::String, &address::BuildEmail);
  }
  {
    using S = BuildUserArgs;
    StructMethod<address, S, Variant>(b, u"BuildUser",
                                      {{u"detailsbitwise", &S::detailsbitwise, false},
                                       {u"mandatorybitwise", &S::mandatorybitwise, false},
                                       {u"IsUpdate", &S::IsUpdate, false},
                                       {u"readOnly", &S::readOnly, false},
                                       {u"sfTitle", &S::sfTitle},
                                       {u"sfForename", &S::sfForename},
                                       {u"sfSurname", &S::sfSurname},
                                       {u"sfDOB", &S::sfDOB},
                                       {u"sfGender", &S::sfGender},
                                       {u"sfEmail", &S::sfEmail},
                                       {u"sfTelSTD", &S::sfTelSTD},
                                       {u"sfTelNo", &S::sfTelNo},
                                       {u"sfTelExt", &S::sfTelExt},
                                       {u"sfFaxSTD", &S::sfFaxSTD},
                                       {u"sfFaxNo", &S::sfFaxNo},
                                       {u"sfFaxExt", &S::sfFaxExt},
                                       {u"readonlybitwise", &S::readonlybitwise},
                                       {u"Override", &S::Override},
                                       {u"sfEmailType", &S::sfEmailType},
                                       {u"sfEmailTypeList", &S::sfEmailTypeList},
                                       {u"sfTelephoneType", &S::sfTelephoneType},
                                       {u"sfTelephoneTypeList", &S::sfTelephoneTypeList},
                                       {u"sfFaxType", &S::sfFaxType},
                                       {u"sfFaxTypeList", &S::sfFaxTypeList},
                                       {u"sfNINumber", &S::sfNINumber},
                                       {u"sfCustom", &S::sfCustom},
                                       {u"connectionString", &S::connectionString},
                                       {u"sSalutation", &S::sSalutation},
                                       {u"sHonours", &S::sHonours},
                                       {u"iAlternateMandBitwise", &S::iAlternateMandBitwise},
                                       {u"iAlternateViewBitwise", &S::iAlternateViewBitwise},
                                       {u"iAlternateROBitwise", &S::iAlternateROBitwise},
                                       {u"iEditableIfEmptybitwise", &S::iEditableIfEmptybitwise},
                                       {u"IsPortal", &S::IsPortal}},
                                      VarType::Variant, &address::BuildUser);
  }
  {
    using S = BuildCompanyArgs;
    StructMethod<address, S, Variant>(b, u"BuildCompany",
                                      {{u"detailsbitwise", &S::detailsbitwise, false},
                                       {u"mandatorybitwise", &S::mandatorybitwise, false},
                                       {u"IsUpdate", &S::IsUpdate, false},
                                       {u"readOnly", &S::readOnly, false},
                                       {u"sfCompanyName", &S::sfCompanyName},
                                       {u"sfEmail", &S::sfEmail},
                                       {u"sfTelSTD", &S::sfTelSTD},
                                       {u"sfTelNo", &S::sfTelNo},
                                       {u"sfTelExt", &S::sfTelExt},
                                       {u"sfFaxSTD", &S::sfFaxSTD},
                                       {u"sfFaxNo", &S::sfFaxNo},
                                       {u"sfFaxExt", &S::sfFaxExt},
                                       {u"readonlybitwise", &S::readonlybitwise},
                                       {u"Override", &S::Override},
                                       {u"sfEmailType", &S::sfEmailType},
                                       {u"sfEmailTypeList", &S::sfEmailTypeList},
                                       {u"sfTelephoneType", &S::sfTelephoneType},
                                       {u"sfTelephoneTypeList", &S::sfTelephoneTypeList},
                                       {u"sfFaxType", &S::sfFaxType},
                                       {u"sfFaxTypeList", &S::sfFaxTypeList},
                                       {u"sfCustom", &S::sfCustom},
                                       {u"sfParentName", &S::sfParentName},
                                       {u"ParentRef", &S::ParentRef},
                                       {u"sfOrgType", &S::sfOrgType},
                                       {u"sfOrgTypeList", &S::sfOrgTypeList},
                                       {u"sfOrgTypeRef", &S::sfOrgTypeRef},
                                       {u"sfOrgSts", &S::sfOrgSts},
                                       {u"sfOrgStsList", &S::sfOrgStsList},
                                       {u"sfOrgStsRef", &S::sfOrgStsRef},
                                       {u"connectionString", &S::connectionString},
                                       {u"showParent", &S::showParent},
                                       {u"iHeadCount", &S::iHeadCount}},
                                      VarType::Variant, &address::BuildCompany);
  }
  {
    using S = BuildGrabDetailsArgs;
    StructMethod<address, S, Variant>(b, u"BuildGrabDetails",
                                      {{u"detailsbitwise", &S::detailsbitwise, false},
                                       {u"emptybitwise", &S::emptybitwise, false},
                                       {u"sfTitle", &S::sfTitle},
                                       {u"sfForename", &S::sfForename},
                                       {u"sfSurname", &S::sfSurname},
                                       {u"sfDOB", &S::sfDOB},
                                       {u"sfGender", &S::sfGender},
                                       {u"sfEmail", &S::sfEmail},
                                       {u"sfTelSTD", &S::sfTelSTD},
                                       {u"sfTelNo", &S::sfTelNo},
                                       {u"sfTelExt", &S::sfTelExt},
                                       {u"sfFaxSTD", &S::sfFaxSTD},
                                       {u"sfFaxNo", &S::sfFaxNo},
                                       {u"sfFaxExt", &S::sfFaxExt},
                                       {u"sfNINumber", &S::sfNINumber},
                                       {u"sfEmailType", &S::sfEmailType},
                                       {u"sfEmailTypeList", &S::sfEmailTypeList},
                                       {u"sfTelephoneType", &S::sfTelephoneType},
                                       {u"sfTelephoneTypeList", &S::sfTelephoneTypeList},
                                       {u"sfFaxType", &S::sfFaxType},
                                       {u"sfFaxTypeList", &S::sfFaxTypeList},
                                       {u"connectionString", &S::connectionString},
                                       {u"sfSalutation", &S::sfSalutation},
                                       {u"sfHonours", &S::sfHonours},
                                       {u"detailsbitwise1", &S::detailsbitwise1},
                                       {u"emptybitwise1", &S::emptybitwise1}},
                                      VarType::Variant, &address::BuildGrabDetails);
  }
  {
    using S = BuildTelephoneArgs;
    StructMethod<address, S, Variant>(b, u"BuildTelephone",
                                      {{u"TelephoneRef", &S::TelephoneRef, false},
                                       {u"IsNew", &S::IsNew},
                                       {u"AddType", &S::AddType},
                                       {u"IsMain", &S::IsMain},
                                       {u"sfEmailTypeList", &S::sfEmailTypeList},
                                       {u"connectionString", &S::connectionString},
                                       {u"HTMLNameDifferentiator", &S::HTMLNameDifferentiator},
                                       {u"mainTurnOffTickBoxOption", &S::mainTurnOffTickBoxOption}},
                                      VarType::Variant, &address::BuildTelephone);
  }
}

}  // namespace vexlan256
