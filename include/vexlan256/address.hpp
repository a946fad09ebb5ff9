// Class `address`: contact forms, contact records and name formats.
#pragma once

#include <cstdint>
#include <memory>

#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {

// ---- argument structs of the long members (forms) ----
// Each lists the member's arguments in the interface's order; the initialisers are the
// meanings of omitted arguments. Members write back into the fields their contracts name.

// BuildAddress; writes back sfCountryRef when it supplies the default country.
struct BuildAddressArgs {
  std::int16_t detailsbitwise = 0;
  std::int16_t mandatorybitwise = 0;
  Text sfDisplayName = {};
  Text sfDifferentiator = {};
  Text sfAdd1 = {};
  Text sfAdd2 = {};
  Text sfAdd3 = {};
  Text sfTown = {};
  Text sfCounty = {};
  Text sfPostcode = {};
  Text sfCountry = {};
  Text sfCountryRef = {};
  std::int32_t sfDefaultAddrssType = 0;
  Text sfAddressTypeList = {};
  Text sfMain = u"Y";
  bool sfShowMain = true;
  Text sfEntityType = {};
  std::int32_t sfSysRef = 0;
  std::int32_t sfLocRef = 0;
  Text sfPafPrefix = {};
  Text sfComments = {};
  Text connectionString = {};
};

// AddressDropDownList; changes nothing.
struct AddressDropDownListArgs {
  Text AddressTypes = {};
  std::int32_t DefaultID = 0;
  Text SelectID = u"LocType";
  bool ContainsBoolean = false;
  Text ContainsLookupType = {};
  Text connectionString = {};
};

// BuildEmail; changes nothing.
struct BuildEmailArgs {
  Text sfEmail = {};
  bool Main = false;
  bool readOnly = false;
  std::int32_t sfEmailType = 0;
  Text sfEmailTypeList = {};
  bool NoMain = false;
  bool sfContainsBoolean = false;
  Text sfContainsLookupType = {};
  Text connectionString = {};
};

// BuildUser; writes back readOnly (normalised) and sSalutation (when computed).
struct BuildUserArgs {
  std::int16_t detailsbitwise = 0;
  std::int16_t mandatorybitwise = 0;
  bool IsUpdate = false;
  Text readOnly = {};
  Text sfTitle = {};
  Text sfForename = {};
  Text sfSurname = {};
  Text sfDOB = {};
  Text sfGender = {};
  Text sfEmail = {};
  Text sfTelSTD = {};
  Text sfTelNo = {};
  Text sfTelExt = {};
  Text sfFaxSTD = {};
  Text sfFaxNo = {};
  Text sfFaxExt = {};
  std::int16_t readonlybitwise = 0;
  bool Override = false;
  std::int32_t sfEmailType = 0;
  Text sfEmailTypeList = {};
  std::int32_t sfTelephoneType = 0;
  Text sfTelephoneTypeList = {};
  std::int32_t sfFaxType = 0;
  Text sfFaxTypeList = {};
  Text sfNINumber = {};
  bool sfCustom = false;
  Text connectionString = {};
  Text sSalutation = {};
  Text sHonours = {};
  std::int16_t iAlternateMandBitwise = 0;
  std::int16_t iAlternateViewBitwise = 0;
  std::int16_t iAlternateROBitwise = 0;
  std::int16_t iEditableIfEmptybitwise = 0;
  bool IsPortal = false;
};

// BuildCompany; writes back readOnly (normalised).
struct BuildCompanyArgs {
  std::int16_t detailsbitwise = 0;
  std::int16_t mandatorybitwise = 0;
  bool IsUpdate = false;
  Text readOnly = {};
  Text sfCompanyName = {};
  Text sfEmail = {};
  Text sfTelSTD = {};
  Text sfTelNo = {};
  Text sfTelExt = {};
  Text sfFaxSTD = {};
  Text sfFaxNo = {};
  Text sfFaxExt = {};
  std::int16_t readonlybitwise = 0;
  bool Override = false;
  std::int32_t sfEmailType = 0;
  Text sfEmailTypeList = {};
  std::int32_t sfTelephoneType = 0;
  Text sfTelephoneTypeList = {};
  std::int32_t sfFaxType = 0;
  Text sfFaxTypeList = {};
  bool sfCustom = false;
  Text sfParentName = {};
  std::int32_t ParentRef = 0;
  Text sfOrgType = {};
  Text sfOrgTypeList = {};
  std::int32_t sfOrgTypeRef = 0;
  Text sfOrgSts = {};
  Text sfOrgStsList = {};
  std::int32_t sfOrgStsRef = 0;
  Text connectionString = {};
  std::int32_t showParent = 0;
  std::int32_t iHeadCount = 0;
};

// BuildGrabDetails; changes nothing.
struct BuildGrabDetailsArgs {
  std::int16_t detailsbitwise = 0;
  std::int16_t emptybitwise = 0;
  Text sfTitle = {};
  Text sfForename = {};
  Text sfSurname = {};
  Text sfDOB = {};
  Text sfGender = {};
  Text sfEmail = {};
  Text sfTelSTD = {};
  Text sfTelNo = {};
  Text sfTelExt = {};
  Text sfFaxSTD = {};
  Text sfFaxNo = {};
  Text sfFaxExt = {};
  Text sfNINumber = {};
  std::int32_t sfEmailType = 0;
  Text sfEmailTypeList = {};
  std::int32_t sfTelephoneType = 0;
  Text sfTelephoneTypeList = {};
  std::int32_t sfFaxType = 0;
  Text sfFaxTypeList = {};
  Text connectionString = {};
  Text sfSalutation = {};
  Text sfHonours = {};
  std::int16_t detailsbitwise1 = 0;
  std::int16_t emptybitwise1 = 0;
};

// BuildTelephone; changes nothing.
struct BuildTelephoneArgs {
  std::int32_t TelephoneRef = 0;
  bool IsNew = false;
  std::int32_t AddType = 0;
  Text IsMain = {};
  Text sfEmailTypeList = {};
  Text connectionString = {};
  Text HTMLNameDifferentiator = {};
  bool mainTurnOffTickBoxOption = false;
};

// ---- argument structs of the long members (records) ----
// (declared by the record members; see "Contact records" below)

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
};

}  // namespace vexlan256
