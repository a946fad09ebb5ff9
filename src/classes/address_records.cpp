// Class `address`: the contact records members (people, organisations, contacts,
// addresses, telephones). The work is done in contacts/records.
#include "classes/address_parts.hpp"
#include "classes/struct_args.hpp"
#include "contacts/records/addresses.hpp"
#include "contacts/records/amendment.hpp"
#include "contacts/records/people.hpp"
#include "contacts/records/telephones.hpp"
#include "data_access/data_access.hpp"

namespace vexlan256 {

namespace {

records::Trace TraceOf(address& self) { return records::Trace{self.LastSql, self.LastError}; }

// The address members' argument structs differ only in their owner field and in
// which of the optional fields they have; these copy the common ones.
template <class A>
records::AddressFields FieldsOf(const A& a) {
  records::AddressFields f;
  f.Display = a.Display;
  f.Differentiator = a.Differentiator;
  f.Address1 = a.Address1;
  f.Address2 = a.Address2;
  f.Address3 = a.Address3;
  f.Town = a.Town;
  f.County = a.County;
  f.Postcode = a.Postcode;
  f.Country = a.Country;
  f.CountryRef = a.CountryRef;
  f.AddressType = a.AddressType;
  f.Region1 = a.Region1;
  f.Region2 = a.Region2;
  f.Main = a.Main;
  if constexpr (requires { a.EditLink; }) f.EditLink = a.EditLink;
  if constexpr (requires { a.IsInvoiceAddress; }) f.IsInvoiceAddress = a.IsInvoiceAddress;
  if constexpr (requires { a.ValidFrom; }) {
    f.ValidFrom = a.ValidFrom;
    f.ValidTo = a.ValidTo;
  }
  f.Comments = a.Comments;
  return f;
}

template <class A>
void WriteBack(const records::AddressFields& f, A& a) {
  a.Display = f.Display;
  a.Country = f.Country;
  a.Main = f.Main;
  if constexpr (requires { a.EditLink; }) a.EditLink = f.EditLink;
  if constexpr (requires { a.IsInvoiceAddress; }) a.IsInvoiceAddress = f.IsInvoiceAddress;
}

template <class A>
std::int32_t Insert(address& self, const records::OwnerKind& k, std::int32_t owner, A& a) {
  records::AddressFields f = FieldsOf(a);
  records::Trace t = TraceOf(self);
  std::int32_t r = records::InsertAddress(k, owner, f, a.connectionString, t);
  WriteBack(f, a);
  return r;
}

template <class A>
std::int32_t Update(address& self, const records::OwnerKind& k, std::int32_t location,
                    std::int32_t link, A& a) {
  records::AddressFields f = FieldsOf(a);
  records::Trace t = TraceOf(self);
  std::int32_t r = records::UpdateAddress(k, location, link, f, a.connectionString, t);
  WriteBack(f, a);
  return r;
}

template <class A>
std::int32_t Link(address& self, const records::OwnerKind& k, std::int32_t owner, A& a) {
  records::LinkFields f{.LocationRef = a.LocationRef,
                        .AddressType = a.AddressType,
                        .Main = a.Main,
                        .EditLink = a.EditLink,
                        .IsInvoiceAddress = false,
                        .Differentiator = a.Differentiator};
  if constexpr (requires { a.IsInvoiceAddress; }) f.IsInvoiceAddress = a.IsInvoiceAddress;
  records::Trace t = TraceOf(self);
  std::int32_t r = records::LinkAddress(k, owner, f, a.connectionString, t);
  a.Main = f.Main;
  if constexpr (requires { a.IsInvoiceAddress; }) a.IsInvoiceAddress = f.IsInvoiceAddress;
  return r;
}

// The field tables of the address members, in argument order after the owner.
template <class A>
std::vector<StructField<A>> InsertFields(StructField<A> owner) {
  std::vector<StructField<A>> f{owner,
                                {u"Display", &A::Display},
                                {u"Differentiator", &A::Differentiator},
                                {u"Address1", &A::Address1},
                                {u"Address2", &A::Address2},
                                {u"Address3", &A::Address3},
                                {u"Town", &A::Town},
                                {u"County", &A::County},
                                {u"Postcode", &A::Postcode},
                                {u"Country", &A::Country},
                                {u"CountryRef", &A::CountryRef},
                                {u"AddressType", &A::AddressType},
                                {u"Region1", &A::Region1},
                                {u"Region2", &A::Region2},
                                {u"Main", &A::Main},
                                {u"EditLink", &A::EditLink}};
  if constexpr (requires { &A::IsInvoiceAddress; })
    f.push_back({u"IsInvoiceAddress", &A::IsInvoiceAddress});
  f.push_back({u"Comments", &A::Comments});
  f.push_back({u"connectionString", &A::connectionString});
  return f;
}

template <class A>
std::vector<StructField<A>> UpdateFields(std::vector<StructField<A>> refs) {
  std::vector<StructField<A>> f = std::move(refs);
  std::vector<StructField<A>> rest{
      {u"Display", &A::Display},         {u"Differentiator", &A::Differentiator},
      {u"Address1", &A::Address1},       {u"Address2", &A::Address2},
      {u"Address3", &A::Address3},       {u"Town", &A::Town},
      {u"County", &A::County},           {u"Postcode", &A::Postcode},
      {u"Country", &A::Country},         {u"CountryRef", &A::CountryRef},
      {u"AddressType", &A::AddressType}, {u"Region1", &A::Region1},
      {u"Region2", &A::Region2},         {u"Main", &A::Main},
      {u"ValidFrom", &A::ValidFrom},     {u"ValidTo", &A::ValidTo}};
  f.insert(f.end(), rest.begin(), rest.end());
  if constexpr (requires { &A::IsInvoiceAddress; })
    f.push_back({u"IsInvoiceAddress", &A::IsInvoiceAddress});
  f.push_back({u"Comments", &A::Comments});
  f.push_back({u"connectionString", &A::connectionString});
  return f;
}

template <class A>
std::vector<StructField<A>> LinkFields(StructField<A> owner) {
  std::vector<StructField<A>> f{owner,
                                {u"LocationRef", &A::LocationRef, false},
                                {u"AddressType", &A::AddressType},
                                {u"Main", &A::Main},
                                {u"EditLink", &A::EditLink}};
  if constexpr (requires { &A::IsInvoiceAddress; })
    f.push_back({u"IsInvoiceAddress", &A::IsInvoiceAddress});
  f.push_back({u"Differentiator", &A::Differentiator});
  f.push_back({u"connectionString", &A::connectionString});
  return f;
}

}  // namespace

std::int32_t address::AddIndividual(AddIndividualArgs& a) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  return records::AddIndividual(a, t);
}
std::int32_t address::AddOrganisation(AddOrganisationArgs& a) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  return records::AddOrganisation(a, t);
}
std::int32_t address::AddContact(AddContactArgs& a) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  return records::AddContact(a, t);
}

std::int32_t address::InsertIndividualAddress(InsertIndividualAddressArgs& a) {
  const MemberCall call;
  return Insert(*this, records::Person, a.individualRef, a);
}
std::int32_t address::InsertContactAddress(InsertContactAddressArgs& a) {
  const MemberCall call;
  return Insert(*this, records::Contact, a.contactRef, a);
}
std::int32_t address::InsertOrganisationAddress(InsertOrganisationAddressArgs& a) {
  const MemberCall call;
  return Insert(*this, records::Organisation, a.organisationRef, a);
}
std::int32_t address::CreateIndividualLinkAddress(CreateIndividualLinkAddressArgs& a) {
  const MemberCall call;
  return Link(*this, records::Person, a.individualRef, a);
}
std::int32_t address::CreateContactLinkAddress(CreateContactLinkAddressArgs& a) {
  const MemberCall call;
  return Link(*this, records::Contact, a.contactRef, a);
}
std::int32_t address::CreateOrganisationLinkAddress(CreateOrganisationLinkAddressArgs& a) {
  const MemberCall call;
  return Link(*this, records::Organisation, a.organisationRef, a);
}

std::int32_t address::UpdateIndividualAddress(UpdateIndividualAddressArgs& a) {
  const MemberCall call;
  return Update(*this, records::Person, a.LocationRef, a.IndLocRef, a);
}
std::int32_t address::UpdateOrganisationAddress(UpdateOrganisationAddressArgs& a) {
  const MemberCall call;
  return Update(*this, records::Organisation, a.LocationRef, a.OrgLocRef, a);
}
std::int32_t address::UpdateContactAddress(UpdateContactAddressArgs& a) {
  const MemberCall call;
  return Update(*this, records::Contact, 0, a.ContLocRef, a);
}

bool address::ChangeLocationOwner(std::int32_t& LocationRef, std::int32_t& NewOwnerRef,
                                  Text& EntityType) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  return records::ChangeLocationOwner(LocationRef, NewOwnerRef, EntityType, t);
}

void address::InvalidateLocation(std::int32_t& sfIndLocRef, std::int32_t& sfOrgLocRef,
                                 std::int32_t& sfContLocRef) {
  const MemberCall call;
  records::InvalidateLocation(sfIndLocRef, sfOrgLocRef, sfContLocRef);
}

std::int32_t address::AmmendLocation(AmmendLocationArgs& a) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  return records::AmmendLocation(a, t);
}

Text address::InsertTelephoneNumber(InsertTelephoneNumberArgs& a) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  return records::InsertTelephoneNumber(a, t);
}
void address::UpdateTelephoneNumber(UpdateTelephoneNumberArgs& a) {
  const MemberCall call;
  records::Trace t = TraceOf(*this);
  records::UpdateTelephoneNumber(a, t);
}

void AddAddressRecordMembers(ClassBuilder<address>& b) {
  using A1 = AddIndividualArgs;
  StructMethod<address, A1>(b, u"AddIndividual",
                            {{u"Title", &A1::Title},
                             {u"Forenames", &A1::Forenames},
                             {u"Surname", &A1::Surname},
                             {u"Gender", &A1::Gender},
                             {u"DateOfBirth", &A1::DateOfBirth},
                             {u"Honours", &A1::Honours},
                             {u"Status", &A1::Status},
                             {u"Comments", &A1::Comments},
                             {u"PreviousSurname", &A1::PreviousSurname},
                             {u"Overseas", &A1::Overseas},
                             {u"ExlcudeDirectMailing", &A1::ExlcudeDirectMailing},
                             {u"IndividualType", &A1::IndividualType},
                             {u"NINumber", &A1::NINumber},
                             {u"ConectionString", &A1::ConectionString},
                             {u"Salutation", &A1::Salutation}},
                            VarType::Long, &address::AddIndividual);

  using A2 = AddOrganisationArgs;
  StructMethod<address, A2>(b, u"AddOrganisation",
                            {{u"CompanyName", &A2::CompanyName, false},
                             {u"TradingName", &A2::TradingName},
                             {u"labelname", &A2::labelname},
                             {u"OrganisationType", &A2::OrganisationType},
                             {u"OrganisationStatus", &A2::OrganisationStatus},
                             {u"Comments", &A2::Comments},
                             {u"Overseas", &A2::Overseas},
                             {u"HeadOffice", &A2::HeadOffice},
                             {u"ExcludeDirectM", &A2::ExcludeDirectM},
                             {u"connectionString", &A2::connectionString}},
                            VarType::Long, &address::AddOrganisation);

  using A3 = AddContactArgs;
  StructMethod<address, A3>(b, u"AddContact",
                            {{u"organisationRef", &A3::organisationRef, false},
                             {u"individualRef", &A3::individualRef, false},
                             {u"DisplayName", &A3::DisplayName},
                             {u"JobTitle", &A3::JobTitle},
                             {u"ContactStatus", &A3::ContactStatus},
                             {u"ContactType", &A3::ContactType},
                             {u"ValidFrom", &A3::ValidFrom},
                             {u"ValidTo", &A3::ValidTo},
                             {u"MainContact", &A3::MainContact},
                             {u"MainOrganisation", &A3::MainOrganisation},
                             {u"ExcludeDirectM", &A3::ExcludeDirectM},
                             {u"Rank", &A3::Rank},
                             {u"connectionString", &A3::connectionString}},
                            VarType::Long, &address::AddContact);

  using I1 = InsertIndividualAddressArgs;
  using I2 = InsertContactAddressArgs;
  using I3 = InsertOrganisationAddressArgs;
  StructMethod<address, I1>(b, u"InsertIndividualAddress",
                            InsertFields<I1>({u"individualRef", &I1::individualRef, false}),
                            VarType::Long, &address::InsertIndividualAddress);
  StructMethod<address, I2>(b, u"InsertContactAddress",
                            InsertFields<I2>({u"contactRef", &I2::contactRef, false}),
                            VarType::Long, &address::InsertContactAddress);
  StructMethod<address, I3>(b, u"InsertOrganisationAddress",
                            InsertFields<I3>({u"organisationRef", &I3::organisationRef, false}),
                            VarType::Long, &address::InsertOrganisationAddress);

  using L1 = CreateIndividualLinkAddressArgs;
  using L2 = CreateContactLinkAddressArgs;
  using L3 = CreateOrganisationLinkAddressArgs;
  StructMethod<address, L1>(b, u"CreateIndividualLinkAddress",
                            LinkFields<L1>({u"individualRef", &L1::individualRef, false}),
                            VarType::Long, &address::CreateIndividualLinkAddress);
  StructMethod<address, L2>(b, u"CreateContactLinkAddress",
                            LinkFields<L2>({u"contactRef", &L2::contactRef, false}), VarType::Long,
                            &address::CreateContactLinkAddress);
  StructMethod<address, L3>(b, u"CreateOrganisationLinkAddress",
                            LinkFields<L3>({u"organisationRef", &L3::organisationRef, false}),
                            VarType::Long, &address::CreateOrganisationLinkAddress);

  using U1 = UpdateIndividualAddressArgs;
  using U2 = UpdateOrganisationAddressArgs;
  using U3 = UpdateContactAddressArgs;
  StructMethod<address, U1>(
      b, u"UpdateIndividualAddress",
      UpdateFields<U1>({{u"LocationRef", &U1::LocationRef, false}, {u"IndLocRef", &U1::IndLocRef}}),
      VarType::Long, &address::UpdateIndividualAddress);
  StructMethod<address, U2>(
      b, u"UpdateOrganisationAddress",
      UpdateFields<U2>({{u"LocationRef", &U2::LocationRef, false}, {u"OrgLocRef", &U2::OrgLocRef}}),
      VarType::Long, &address::UpdateOrganisationAddress);
  StructMethod<address, U3>(b, u"UpdateContactAddress",
                            UpdateFields<U3>({{u"ContLocRef", &U3::ContLocRef, false}}),
                            VarType::Long, &address::UpdateContactAddress);

  using P = ParamInfo;
  b.Method(u"ChangeLocationOwner",
           {P{u"LocationRef", VarType::Long}, P{u"NewOwnerRef", VarType::Long},
            P{u"EntityType", VarType::String}},
           VarType::Boolean, [](address& self, Args& a) {
             std::int32_t location = a.lng(0);
             std::int32_t owner = a.lng(1);
             Text entity = a.text(2);
             return Variant(self.ChangeLocationOwner(location, owner, entity));
           });
  b.Method(u"InvalidateLocation",
           {P{u"sfIndLocRef", VarType::Long, true}, P{u"sfOrgLocRef", VarType::Long, true},
            P{u"sfContLocRef", VarType::Long, true}},
           VarType::Variant, [](address& self, Args& a) {
             std::int32_t refs[3];
             for (std::size_t i = 0; i < 3; ++i) refs[i] = a.missing(i) ? 0 : a.lng(i);
             self.InvalidateLocation(refs[0], refs[1], refs[2]);
             return Variant();
           });

  using M = AmmendLocationArgs;
  StructMethod<address, M>(b, u"AmmendLocation",
                           {{u"sfEntityType", &M::sfEntityType, false},
                            {u"sfSysRef", &M::sfSysRef, false},
                            {u"sfEntLocRef", &M::sfEntLocRef},
                            {u"sfDisplayName", &M::sfDisplayName},
                            {u"sfDifferentiator", &M::sfDifferentiator},
                            {u"sfAddress1", &M::sfAddress1},
                            {u"sfAddress2", &M::sfAddress2},
                            {u"sfAddress3", &M::sfAddress3},
                            {u"sfTown", &M::sfTown},
                            {u"sfCounty", &M::sfCounty},
                            {u"sfPostcode", &M::sfPostcode},
                            {u"sfCountry", &M::sfCountry},
                            {u"sfCRef", &M::sfCRef},
                            {u"sfMain", &M::sfMain},
                            {u"sfType", &M::sfType},
                            {u"sfValidator", &M::sfValidator},
                            {u"sfCheckOnly", &M::sfCheckOnly},
                            {u"sfInvoiceAddress", &M::sfInvoiceAddress},
                            {u"sfLinkToIndRef", &M::sfLinkToIndRef},
                            {u"sfLinkToOrgRef", &M::sfLinkToOrgRef},
                            {u"sfLinkToContRef", &M::sfLinkToContRef},
                            {u"OverrideAction", &M::OverrideAction},
                            {u"sfComments", &M::sfComments},
                            {u"connectionString", &M::connectionString}},
                           VarType::Long, &address::AmmendLocation);

  using T1 = InsertTelephoneNumberArgs;
  StructMethod<address, T1>(b, u"InsertTelephoneNumber",
                            {{u"TeleType", &T1::TeleType, false},
                             {u"individualRef", &T1::individualRef},
                             {u"organisationRef", &T1::organisationRef},
                             {u"STD", &T1::STD},
                             {u"Number", &T1::Number, true, VarType::String},
                             {u"Extension", &T1::Extension},
                             {u"Main", &T1::Main},
                             {u"ValidFrom", &T1::ValidFrom},
                             {u"ValidTo", &T1::ValidTo},
                             {u"Comments", &T1::Comments},
                             {u"connectionString", &T1::connectionString},
                             {u"contactRef", &T1::contactRef}},
                            VarType::String, &address::InsertTelephoneNumber);

  using T2 = UpdateTelephoneNumberArgs;
  StructMethod<address, T2>(b, u"UpdateTelephoneNumber",
                            {{u"TelephoneRef", &T2::TelephoneRef, false},
                             {u"TeleType", &T2::TeleType, false},
                             {u"individualRef", &T2::individualRef},
                             {u"organisationRef", &T2::organisationRef},
                             {u"STD", &T2::STD},
                             {u"Number", &T2::Number},
                             {u"Extension", &T2::Extension},
                             {u"Main", &T2::Main},
                             {u"ValidFrom", &T2::ValidFrom},
                             {u"ValidTo", &T2::ValidTo},
                             {u"Comments", &T2::Comments},
                             {u"connectionString", &T2::connectionString}},
                            VarType::Empty, &address::UpdateTelephoneNumber);
}

}  // namespace vexlan256
