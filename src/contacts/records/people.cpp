#include "contacts/records/people.hpp"

#include "contacts/names/name_formats.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::records {

namespace {

Text TextOrNull(const Text& v) { return QuotedOrNull(v, u"null"); }
Text NumOrNull(std::int32_t n) { return NumberOrNull(n, u"null"); }

// 'Y' for a flag given exactly as "Y", else `otherwise`.
Text Flag(const Text& v, const char16_t* otherwise) {
  return v == u"Y" ? Text(u"'Y'") : Text(otherwise);
}

Text DateValue(const Text& v) {
  if (v.empty()) return u"null";
  if (IsGetDate(v)) return u"GetDate()";
  return Quoted(v);
}

void DeriveGender(AddIndividualArgs& a) {
  if (!a.Gender.empty() || a.Title.empty()) return;
  // A plain substring search of the title and its "|": the tail of an entry matches too.
  Text key = ToUpperAscii(a.Title) + u"|";
  if (TextView(u"MR|SIR|LORD|MASTER|MR.|").find(key) != TextView::npos) a.Gender = u"M";
  if (TextView(u"MRS|MISS|MADAM|LADY|MS|MISS.|MRS.|MS.|").find(key) != TextView::npos)
    a.Gender = u"F";
}

}  // namespace

// Each member's statements are one unit: a member row that cannot be written takes
// the new person or organisation with it, and a contact that cannot be inserted puts
// back the main marks cleared for it.
std::int32_t AddIndividual(AddIndividualArgs& a, Trace& trace) {
  UnitOfWork unit;
  ApplyConnectionString(a.ConectionString);
  DeriveGender(a);
  auto anyName = [&] {
    return !a.Title.empty() || !a.Honours.empty() || !a.Surname.empty() || !a.Forenames.empty();
  };
  // Initials are taken from the forenames as they are at each call: the known-as name
  // shortens them to the first forename.
  auto name = [&](names::NameForm form) {
    Text initials = names::Initials(a.Forenames);
    return names::FormatName(form, {a.Title, a.Surname, a.Forenames, a.Honours, initials});
  };

  Text sql =
      u"INSERT INTO individual (individual_status, title, forenames, initials, surname, honours, "
      u"known_as, salutation, label_name, date_of_birth, gender, comments, previous_surname, "
      u"overseas, exclude_direct_m, type, ni_number) VALUES (";
  sql += NumOrNull(a.Status) + u", ";
  sql += TextOrNull(a.Title) + u", ";
  sql += TextOrNull(a.Forenames) + u", ";
  sql += TextOrNull(names::Initials(a.Forenames)) + u", ";
  sql += TextOrNull(a.Surname) + u", ";
  sql += TextOrNull(a.Honours) + u", ";
  sql += (anyName() ? TextOrNull(name(names::NameForm::KnownAs)) : Text(u"null")) + u", ";
  if (!a.Salutation.empty())
    sql += Quoted(a.Salutation) + u", ";
  else
    sql += (anyName() ? TextOrNull(name(names::NameForm::Salutation)) : Text(u"null")) + u", ";
  sql += (anyName() ? TextOrNull(name(names::NameForm::Label)) : Text(u"null")) + u", ";
  sql += TextOrNull(a.DateOfBirth) + u", ";
  sql += TextOrNull(a.Gender) + u", ";
  sql += TextOrNull(a.Comments) + u", ";
  sql += TextOrNull(a.PreviousSurname) + u", ";
  sql += TextOrNull(a.Overseas) + u", ";
  sql += TextOrNull(a.ExlcudeDirectMailing) + u", ";
  sql += NumOrNull(a.IndividualType) + u", ";
  sql += TextOrNull(a.NINumber) + u")";

  std::int32_t ref = AsNumber(InsertAndGetId(sql));
  if (ref != 0) {
    Text account = anyName() ? TextOrNull(name(names::NameForm::Label)) : Text(u"null");
    sql = u"INSERT INTO member (individual_ref, account_name) VALUES (" + ToText(ref) + u"," +
          account + u")";
    ExecuteSql(sql);
  }
  unit.Commit();
  trace.lastSql = sql;
  return ref;
}

std::int32_t AddOrganisation(AddOrganisationArgs& a, Trace& trace) {
  UnitOfWork unit;
  ApplyConnectionString(a.connectionString);
  Text sql =
      u"INSERT INTO organisation (type, company_name, trading_as, label_name, overseas, "
      u"head_office, comments, status, exclude_direct_m) VALUES (";
  sql += NumOrNull(a.OrganisationType) + u", ";
  sql += TextOrNull(a.CompanyName) + u", ";
  sql += TextOrNull(a.TradingName.empty() ? a.CompanyName : a.TradingName) + u", ";
  sql += TextOrNull(a.labelname.empty() ? a.CompanyName : a.labelname) + u", ";
  sql += Flag(a.Overseas, u"null") + u", ";
  sql += Flag(a.HeadOffice, u"null") + u", ";
  sql += TextOrNull(a.Comments) + u", ";
  sql += NumOrNull(a.OrganisationStatus) + u", ";
  sql += Flag(a.ExcludeDirectM, u"null") + u")";

  std::int32_t ref = AsNumber(InsertAndGetId(sql));
  if (ref != 0) {
    sql = u"INSERT INTO member (organisation_ref, account_name) VALUES (" + ToText(ref) + u", " +
          TextOrNull(a.labelname.empty() ? a.CompanyName : a.labelname) + u")";
    ExecuteSql(sql);
  }
  unit.Commit();
  trace.lastSql = sql;
  return ref;
}

std::int32_t AddContact(AddContactArgs& a, Trace& trace) {
  UnitOfWork unit;
  ApplyConnectionString(a.connectionString);
  const Text org = ToText(a.organisationRef);
  const Text ind = ToText(a.individualRef);
  const TextView current =
      u"SELECT count(*) AS cnt FROM contact WHERE (valid_from IS null OR valid_from < getDate()) "
      u"AND (valid_to IS null OR valid_to >= getDate()) AND ";
  // The first current contact of an organisation is its main contact, and the first
  // current organisation of a person its main one.
  if (AsNumber(LookupValue(Text(current) + u" main_contact = 'Y' AND organisation_ref = " + org)) ==
          0 &&
      ToUpperAscii(a.MainContact) != u"Y")
    a.MainContact = u"Y";
  if (AsNumber(LookupValue(Text(current) + u"main_organisation = 'Y' AND individual_ref = " +
                           ind)) == 0 &&
      ToUpperAscii(a.MainOrganisation) != u"Y")
    a.MainOrganisation = u"Y";
  const bool mainOrganisation = ToUpperAscii(a.MainOrganisation) == u"Y";
  const bool mainContact = ToUpperAscii(a.MainContact) == u"Y";
  if (mainOrganisation)
    ExecuteSql(
        u"UPDATE contact SET main_organisation = null WHERE main_organisation = 'Y' AND "
        u"individual_ref = " +
        ind);
  if (mainContact)
    ExecuteSql(
        u"UPDATE contact SET main_contact = null WHERE main_contact= 'Y' AND organisation_ref = " +
        org);

  Text sql =
      u"INSERT INTO contact (organisation_ref, individual_ref, job_title, display_name, "
      u"contact_status, type, valid_from, valid_to, main_contact, main_organisation, "
      u"exclude_direct_m, rank) VALUES (";
  sql += org + u", " + ind + u", ";
  sql += TextOrNull(a.JobTitle) + u", ";
  if (a.DisplayName.empty()) {
    Variant label = LookupValue(u"SELECT label_name FROM individual WHERE individual_ref = " + ind);
    a.DisplayName = label.IsText() ? label.text() : Text();
  }
  sql += TextOrNull(a.DisplayName) + u", ";
  sql += NumOrNull(a.ContactStatus) + u", ";
  sql += NumOrNull(a.ContactType) + u", ";
  sql += DateValue(a.ValidFrom) + u", ";
  sql += DateValue(a.ValidTo) + u", ";
  sql += (mainContact ? Text(u"'Y'") : Text(u"null")) + u", ";
  sql += (mainOrganisation ? Text(u"'Y'") : Text(u"null")) + u", ";
  sql += Flag(a.ExcludeDirectM, u"'N'") + u", ";
  sql += ToText(a.Rank) + u")";
  std::optional<Error> failure;
  std::int32_t ref = AsNumber(InsertAndGetId(sql, {}, failure));
  trace.lastSql = sql;
  if (ref == 0 && failure)
    unit.Cancel(*failure);
  else
    unit.Commit();
  return ref;
}

}  // namespace vexlan256::records
