// The argument structs of class `address`'s long members: what the forms, records and
// name formats take, apart from the class itself.
#pragma once

#include <cstdint>

#include "vexlan256/text.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256 {

// ---- argument structs of the long members (forms) ----
// Each lists the member's arguments in the interface's order; the initialisers are the
// meanings of omitted arguments. Members write back into the fields their contracts name.

// BuildAddress; writes back sfCountryRef when it supplies the default country.
// detailsbitwise (rows shown) and mandatorybitwise (rows marked * and validated) share
// one bit per row: 4 display name, 8 differentiator, 16 address line 2, 32 address
// line 3, 64 town, 128 county, 256 country (text), 512 postcode, 1024 country list,
// 2048 comments. Address line 1 is always shown and mandatory. The sf... fields are the
// current values; sfEntityType, sfSysRef and sfLocRef name the owner and its address.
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
  Text AddressTypes = {};        // comma-separated lookup_refs; anything else: InvalidArgument
  std::int32_t DefaultID = 0;    // the lookup_ref marked selected
  Text SelectID = u"LocType";    // id and name of the select
  bool ContainsBoolean = false;  // true keeps, false drops codes starting ContainsLookupType
  Text ContainsLookupType = {};  // lookup_code prefix filter; empty: no filter
  Text connectionString = {};
};

// BuildEmail; changes nothing.
struct BuildEmailArgs {
  Text sfEmail = {};
  bool Main = false;               // the default address: a tick instead of the checkbox
  bool readOnly = false;           // padlock and a read-only input
  std::int32_t sfEmailType = 0;    // selected type; 0 or below: a hidden field only
  Text sfEmailTypeList = {};       // lookup_refs of the type list; empty: a hidden field only
  bool NoMain = false;             // no default row, a hidden main of "N"
  bool sfContainsBoolean = false;  // as AddressDropDownList's ContainsBoolean
  Text sfContainsLookupType = {};  // as AddressDropDownList's ContainsLookupType
  Text connectionString = {};
};

// BuildUser; writes back readOnly (normalised) and sSalutation (when computed).
// detailsbitwise (rows shown), mandatorybitwise (marked *) and readonlybitwise (locked
// while holding a value) share one bit per row: 2 title, 4 forenames, 8 gender,
// 16 telephone, 32 fax, 64 date of birth, 128 surname (always shown and mandatory; lock
// only), 256 e-mail (shown unless sfCustom without the bit), 512 NI number. The
// iAlternate... masks use 1024 salutation and 2048 honours; both lock on the forenames.
// The e-mail rows need setting globalEmailUpd (globalPortalEmailUpd when IsPortal) and
// the telephone rows globalTeleUpd to be 1, unless Override or not IsUpdate.
struct BuildUserArgs {
  std::int16_t detailsbitwise = 0;
  std::int16_t mandatorybitwise = 0;
  bool IsUpdate = false;  // an existing person: the update settings apply
  Text readOnly = {};     // "readonly" (any case, trimmed) becomes " ReadOnly", else ""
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
  Text sSalutation = {};  // empty: computed from the name and written back SQL-quoted
  Text sHonours = {};
  std::int16_t iAlternateMandBitwise = 0;
  std::int16_t iAlternateViewBitwise = 0;
  std::int16_t iAlternateROBitwise = 0;
  std::int16_t iEditableIfEmptybitwise = 0;  // 2048: honours stay editable while empty
  bool IsPortal = false;
};

// BuildCompany; writes back readOnly (normalised, then " ReadOnly" when the e-mail
// locks). detailsbitwise bits: 2 type, 8 fax without extension, 16 telephone, 32 fax,
// 64 parent (with showParent 1), 256 e-mail, 512 telephone without extension,
// 2048 status, 4096 head count. readonlybitwise and mandatorybitwise bits: 128 name
// (always shown and mandatory), 256 e-mail, 16 telephone, 32 fax, 2 type, 4 status,
// 1024 head count editable (the reverse of a lock), 64 head count mandatory. A field
// locks by its bit unless it is mandatory and empty; type and status also lock without
// a list. The e-mail and telephone settings apply as in BuildUser (no portal switch).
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
  Text sfParentName = {};      // shown read-only
  std::int32_t ParentRef = 0;  // always written as the hidden parentref
  Text sfOrgType = {};
  Text sfOrgTypeList = {};
  std::int32_t sfOrgTypeRef = 0;
  Text sfOrgSts = {};
  Text sfOrgStsList = {};
  std::int32_t sfOrgStsRef = 0;
  Text connectionString = {};
  std::int32_t showParent = 0;  // 1 shows the parent row (with detailsbitwise 64)
  std::int32_t iHeadCount = 0;
};

// BuildGrabDetails; changes nothing. A row is asked when its detailsbitwise bit is set,
// unless its emptybitwise bit is also set and the value is known (not empty, not
// "FALSE" in any case; the fax number exactly "FALSE"). Bits: 2 title, 4 forenames,
// 8 gender, 16 telephone, 32 fax, 64 date of birth, 128 e-mail, 256 surname, 2048 NI
// number; detailsbitwise1/emptybitwise1: 2 salutation, 4 honours. Every row is marked *.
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
// Raises SubscriptOutOfRange when a stored TelephoneRef has no telephone row.
struct BuildTelephoneArgs {
  std::int32_t TelephoneRef = 0;  // the stored number read (unless IsNew)
  bool IsNew = false;             // an empty number of type AddType
  // The type selected in the list; with IsNew also the number's type, a code starting
  // FAX giving the fax captions.
  std::int32_t AddType = 0;
  Text IsMain = {};           // IsNew only: "Y" (any case) shows the default tick
  Text sfEmailTypeList = {};  // lookup_refs of the type list
  Text connectionString = {};
  Text HTMLNameDifferentiator = {};       // appended (HTML-encoded) to input ids and names
  bool mainTurnOffTickBoxOption = false;  // hidden main "Y" and TelType instead of the rows
};

// ---- argument structs of the long members (records) ----
// Declared in the members' argument order; defaults are those of omitted arguments.
// The members write back into the fields their documentation names.

// Empty texts and numbers below 1 are written as null. Also adds the person's member
// row; the known-as, salutation and label names come from the site's name templates.
struct AddIndividualArgs {
  Text Title{};      // also gives Gender when that is empty (MR, SIR, ... M; MRS, MISS, ... F)
  Text Forenames{};  // written back: its first word only
  Text Surname{};
  Text Gender{};  // written back when derived from the title
  Text DateOfBirth{};
  Text Honours{};
  std::int32_t Status = 0;
  Text Comments{};
  Text PreviousSurname{};
  Text Overseas{};
  Text ExlcudeDirectMailing{};
  std::int32_t IndividualType = 0;
  Text NINumber{};
  Text ConectionString{};
  Text Salutation{};  // empty: from the salutation template
};

// Also adds the organisation's member row, its account name the label name.
struct AddOrganisationArgs {
  Text CompanyName{};
  Text TradingName{};  // empty: CompanyName
  Text labelname{};    // empty: CompanyName
  std::int32_t OrganisationType = 0;
  std::int32_t OrganisationStatus = 0;
  Text Comments{};
  Text Overseas{};  // flags: exactly "Y" writes 'Y', anything else null
  Text HeadOffice{};
  Text ExcludeDirectM{};
  Text connectionString{};
};

struct AddContactArgs {
  std::int32_t organisationRef = 0;
  std::int32_t individualRef = 0;
  Text DisplayName{};  // written back when filled from the person's label name
  Text JobTitle{};
  std::int32_t ContactStatus = 0;
  std::int32_t ContactType = 0;
  Text ValidFrom{};  // a date; "getdate()" (any case) is now; empty is null
  Text ValidTo{};
  // "Y" (any case) clears the other main marks; written back: "Y" for an
  // organisation's first main contact.
  Text MainContact{};
  Text MainOrganisation{};  // written back: "Y" for a person's first main organisation
  Text ExcludeDirectM{};    // exactly "Y" writes 'Y', else 'N'
  std::int16_t Rank = 0;
  Text connectionString{};
};

// Insert members: Display, Country and Main (the SQL literal written) are written
// back, EditLink becomes 1 when not 0, IsInvoiceAddress true when the member
// account had no invoice address. Display empty: built as DisplayAddressName does;
// CountryRef above 0 sets Country to the lookup's name; Main "Y" (or the owner's first
// address) makes it the main address; EditLink 1 lets this owner edit a shared
// address; IsInvoiceAddress makes it the account's invoice and receipt address.
// Empty (trimmed) address texts and CountryRef/Region numbers below 1 are written as
// null; the postcode in capitals.
struct InsertIndividualAddressArgs {
  std::int32_t individualRef = 0;
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  bool IsInvoiceAddress = false;
  Text Comments{};
  Text connectionString{};
};

struct InsertContactAddressArgs {
  std::int32_t contactRef = 0;
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  Text Comments{};
  Text connectionString{};
};

struct InsertOrganisationAddressArgs {
  std::int32_t organisationRef = 0;
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  bool IsInvoiceAddress = false;
  Text Comments{};
  Text connectionString{};
};

// Link members: Main and IsInvoiceAddress are written back as by the inserts; a failed
// insert returns 0 and puts back the main marks it cleared.
struct CreateIndividualLinkAddressArgs {
  std::int32_t individualRef = 0;
  std::int32_t LocationRef = 0;
  std::int32_t AddressType = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  bool IsInvoiceAddress = false;
  Text Differentiator{};
  Text connectionString{};
};

struct CreateContactLinkAddressArgs {
  std::int32_t contactRef = 0;
  std::int32_t LocationRef = 0;
  std::int32_t AddressType = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  Text Differentiator{};
  Text connectionString{};
};

struct CreateOrganisationLinkAddressArgs {
  std::int32_t organisationRef = 0;
  std::int32_t LocationRef = 0;
  std::int32_t AddressType = 0;
  Text Main{};
  std::uint8_t EditLink = 0;
  bool IsInvoiceAddress = false;
  Text Differentiator{};
  Text connectionString{};
};

// Update members: Display, Country and Main are written back. LocationRef is the
// address, the link reference (IndLocRef, OrgLocRef, ContLocRef) its owner's link;
// UpdateContactAddress finds the address from the link. Main "Y" with a known owner
// clears its other main marks; ValidFrom/ValidTo empty leave the dates, "getdate()" is
// now; AddressType 0 leaves the type; IsInvoiceAddress makes it the invoice address.
struct UpdateIndividualAddressArgs {
  std::int32_t LocationRef = 0;
  std::int32_t IndLocRef = 0;
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  Text ValidFrom{};
  Text ValidTo{};
  bool IsInvoiceAddress = false;
  Text Comments{};
  Text connectionString{};
};

struct UpdateOrganisationAddressArgs {
  std::int32_t LocationRef = 0;
  std::int32_t OrgLocRef = 0;
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  Text ValidFrom{};
  Text ValidTo{};
  bool IsInvoiceAddress = false;
  Text Comments{};
  Text connectionString{};
};

struct UpdateContactAddressArgs {
  std::int32_t ContLocRef = 0;
  Text Display{};
  Text Differentiator{};
  Text Address1{};
  Text Address2{};
  Text Address3{};
  Text Town{};
  Text County{};
  Text Postcode{};
  Text Country{};
  std::int32_t CountryRef = 0;
  std::int32_t AddressType = 0;
  std::int32_t Region1 = 0;
  std::int16_t Region2 = 0;
  Text Main{};
  Text ValidFrom{};
  Text ValidTo{};
  Text Comments{};
  Text connectionString{};
};

// sfEntLocRef is written back (the new link after a new address; its entry value after
// a failure), and so are what the insert and update members write back (sfDisplayName,
// sfCountry, sfMain, sfInvoiceAddress). sfDisplayName is cleared unless setting
// globalDisplayAsReadOnly is 1. sfEntityType: "Individual", "Organisation" or "Contact"
// (any case; else nothing is written). sfEntLocRef 0 inserts a new address; otherwise
// a changed address is updated (action 1) or replaced by a new one (action 2): the
// action is OverrideAction when above 0, else 2 when the link may not edit the address,
// else setting globalLocationUpdate_<sfType>; an action other than 1 or 2 becomes 1
// when fewer fields changed than setting globalNewUpdate, else 2. sfValidator: "|"-separated
// "FIELD,Caption" entries, FIELD one of DISPLAYNAME, DIFFERENTIATOR, ADD1, ADD2, ADD3, TOWN,
// COUNTY, POSTCODE, COUNTRY, CREF, COMM; sfCheckOnly validates only. sfLinkTo...Ref above 0 link a
// replacing address to those owners too.
struct AmmendLocationArgs {
  Text sfEntityType{};
  std::int32_t sfSysRef = 0;
  std::int32_t sfEntLocRef = 0;
  Text sfDisplayName{};
  Text sfDifferentiator{};
  Text sfAddress1{};
  Text sfAddress2{};
  Text sfAddress3{};
  Text sfTown{};
  Text sfCounty{};
  Text sfPostcode{};
  Text sfCountry{};
  std::int32_t sfCRef = 0;
  Text sfMain = u"N";
  std::int32_t sfType = 0;
  Text sfValidator{};
  bool sfCheckOnly = false;
  bool sfInvoiceAddress = false;
  std::int32_t sfLinkToIndRef = 0;
  std::int32_t sfLinkToOrgRef = 0;
  std::int32_t sfLinkToContRef = 0;
  std::int32_t OverrideAction = 0;
  Text sfComments{};
  Text connectionString{};
};

// Texts are trimmed, empty ones and references below 1 written as Null. Main "Y" (any
// case) clears the owner's other main numbers of the kind (fax or telephone, by the
// type's code); other non-empty values write 'N'. ValidFrom/ValidTo: "getdate()" is now.
struct InsertTelephoneNumberArgs {
  std::int32_t TeleType = 0;  // lookup_ref of the type; codes starting FAX are faxes
  std::int32_t individualRef = 0;
  std::int32_t organisationRef = 0;
  Text STD{};
  Variant Number = Variant::Missing();  // omitted: nothing is written, the result is "-1"
  Text Extension{};
  Text Main{};
  Text ValidFrom{};
  Text ValidTo{};
  Text Comments{};
  Text connectionString{};
  std::int32_t contactRef = 0;
};

// -1 (references, type) and "Blank" (texts) leave a column as it is; other references
// below 1 and empty texts write Null, except empty Main and dates, which also leave the
// column. Main as in InsertTelephoneNumberArgs.
struct UpdateTelephoneNumberArgs {
  std::int32_t TelephoneRef = 0;
  std::int32_t TeleType = 0;
  std::int32_t individualRef = 0;
  std::int32_t organisationRef = 0;
  Text STD{};
  Text Number{};
  Text Extension{};
  Text Main{};
  Text ValidFrom{};
  Text ValidTo{};
  Text Comments{};
  Text connectionString{};
};

// ---- argument struct of the name formats ----

// GetKnownAsName writes back Forenames (its first word only).
struct NameFormatArgs {
  Text Title{};
  Text Surname{};
  Text Forenames{};
  Text Honour{};
  Text Initials{};
  Text connectionString{};
};
}  // namespace vexlan256
