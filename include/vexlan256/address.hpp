// Class `address`: contact forms, contact records and name formats.
#pragma once

#include <cstdint>
#include <memory>

#include "vexlan256/address_args.hpp"
#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {

class address : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // ---- Common members: they set the thread's shared settings ----
  void SysDebug(bool& bDebug);
  void OnErrorOnly(bool& bErrOnly);
  void RemoteHostIP(Text& IPAddress);
  void Connection(Text& connectionString);
  void TextID(std::int32_t& TxtID);
  void appDictShowText(ObjectRef& dictObjDictShowText);
  void appDictWebConfig(ObjectRef& dictDictWebConfig);

  // The statement the last data method built, and its failure text or trace.
  Text LastSql;
  Text LastError;

  // ---- Contact records: people, organisations, contacts, addresses, telephones ----
  // Creation: the new row's identity, or 0 when nothing was inserted.
  std::int32_t AddIndividual(AddIndividualArgs& a);
  std::int32_t AddOrganisation(AddOrganisationArgs& a);
  std::int32_t AddContact(AddContactArgs& a);

  // A new address for an owner: its location_ref (0 when none was inserted).
  // InsertIndividualAddress traps failures (step form in LastError).
  std::int32_t InsertIndividualAddress(InsertIndividualAddressArgs& a);
  std::int32_t InsertContactAddress(InsertContactAddressArgs& a);
  std::int32_t InsertOrganisationAddress(InsertOrganisationAddressArgs& a);
  // A link from an owner to an existing address: the new link's reference.
  std::int32_t CreateIndividualLinkAddress(CreateIndividualLinkAddressArgs& a);
  std::int32_t CreateContactLinkAddress(CreateContactLinkAddressArgs& a);
  std::int32_t CreateOrganisationLinkAddress(CreateOrganisationLinkAddressArgs& a);

  // The address and its link rewritten in one batch: the location_ref.
  // UpdateContactAddress traps failures (number form; "0: " as its success trace).
  std::int32_t UpdateIndividualAddress(UpdateIndividualAddressArgs& a);
  std::int32_t UpdateOrganisationAddress(UpdateOrganisationAddressArgs& a);
  std::int32_t UpdateContactAddress(UpdateContactAddressArgs& a);
  // Moves the edit right of a shared address to the link NewOwnerRef of the kind
  // named by EntityType's first letter (O, I, C); false when that link is unknown.
  // Traps failures (number form).
  bool ChangeLocationOwner(std::int32_t& LocationRef, std::int32_t& NewOwnerRef, Text& EntityType);
  // Ends each given link (references greater than 0) as of now.
  void InvalidateLocation(std::int32_t& sfIndLocRef, std::int32_t& sfOrgLocRef,
                          std::int32_t& sfContLocRef);

  // Saves a posted address form under the site's update policy: -1 when validation
  // failed (messages in LastError), -2 when sfEntLocRef names a link that is no longer
  // current (another save ended it meanwhile: nothing is written, LastError says so),
  // 0 when nothing was written, else the owner's link.
  // Traps failures (description, source and step in LastError).
  std::int32_t AmmendLocation(AmmendLocationArgs& a);

  // The new telephone_ref as text, "False" when the insert failed, "-1" without Number.
  Text InsertTelephoneNumber(InsertTelephoneNumberArgs& a);
  void UpdateTelephoneNumber(UpdateTelephoneNumberArgs& a);

  // ---- Contact forms ----
  // HTML fragments for the host's form table. Each raises what its lookups raise,
  // except AddressDropDownList and BuildEmail, which trap failures while SysDebug is on
  // and then return what they had built, with the failure text in LastError.

  // Rows of the address form, with the validation list AddValidate.
  Variant BuildAddress(BuildAddressArgs& a);
  Variant BuildAddress(BuildAddressArgs&& a) { return BuildAddress(a); }
  // A select of lookup values; Empty when no reference matches.
  Variant AddressDropDownList(AddressDropDownListArgs& a);
  Variant AddressDropDownList(AddressDropDownListArgs&& a) { return AddressDropDownList(a); }
  // Two-column rows of one e-mail address.
  Text BuildEmail(BuildEmailArgs& a);
  Text BuildEmail(BuildEmailArgs&& a) { return BuildEmail(a); }
  // Rows of the person form.
  Variant BuildUser(BuildUserArgs& a);
  Variant BuildUser(BuildUserArgs&& a) { return BuildUser(a); }
  // Rows of the company form.
  Variant BuildCompany(BuildCompanyArgs& a);
  Variant BuildCompany(BuildCompanyArgs&& a) { return BuildCompany(a); }
  // Rows of the quick details form (missing details only).
  Variant BuildGrabDetails(BuildGrabDetailsArgs& a);
  Variant BuildGrabDetails(BuildGrabDetailsArgs&& a) { return BuildGrabDetails(a); }
  // A table for one telephone or fax number, read from the database when stored.
  Variant BuildTelephone(BuildTelephoneArgs& a);
  Variant BuildTelephone(BuildTelephoneArgs&& a) { return BuildTelephone(a); }

  // True until the object first writes the postcode-lookup script include.
  bool IncludePafScript = true;

  // ---- Name formats ----
  // Address line 1, town and COUNTY joined by ", ". Traps failures: all three empty
  // gives "" and "DisplayAddressName:- 5: ..." in LastError.
  Text DisplayAddressName(Text& Address1, Text& Town, Text& County);
  Text GetInitials(Text& sInput);
  // Names from the site's templates (app_profile, section LabelName).
  Text GetSalutationName(NameFormatArgs& a);
  Text GetKnownAsName(NameFormatArgs& a);
  Text GetLabelName(NameFormatArgs& a);
  // Shortens sWord to its first word and returns it.
  Text GetFirstWord(Variant& sWord);
};

}  // namespace vexlan256
