#include "contacts/records/telephones.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::records {

namespace {

// Marks the owner's other numbers of the same kind as not main. The owner is the
// person when one is given, else the organisation (also when that is 0).
void ClearMainNumbers(bool fax, std::int32_t individualRef, std::int32_t organisationRef) {
  Text sql =
      u"UPDATE telephone SET main_number = 'N' WHERE type IN (SELECT lookup_ref FROM lookup "
      u"INNER JOIN lookup_type ON lookup_type.lookup_type_ref = lookup.lookup_type_ref ";
  sql += fax ? u"WHERE lookup_code like 'FAX%'" : u"WHERE NOT lookup_code like 'FAX%'";
  sql += u" AND lookup_type.lookup_type_code = 'TELT') AND ";
  if (individualRef > 0)
    sql += u"individual_ref=" + ToText(individualRef);
  else
    sql += u"organisation_ref=" + ToText(organisationRef);
  ExecuteSql(sql);
}

Text TrimmedOrNull(const Text& v) { return v.empty() ? Text(u"Null") : Quoted(Trim(v)); }

Text DateValue(const Text& v) {
  if (v.empty()) return u"Null";
  if (IsGetDate(v)) return u"GetDate()";
  return Quoted(v);
}

}  // namespace

Text InsertTelephoneNumber(InsertTelephoneNumberArgs& a, Trace& trace) {
  if (a.Number.IsMissing()) return u"-1";
  // One unit: a number that cannot be inserted puts back the main marks cleared for it.
  UnitOfWork unit;
  ApplyConnectionString(a.connectionString);
  Text sql =
      u"INSERT INTO telephone (individual_ref, organisation_ref, type, std_code, number, "
      u"extension, main_number, comments, valid_from, valid_to, Contact_Ref) VALUES (";
  sql += NumberOrNull(a.individualRef, u"Null") + u", ";
  sql += NumberOrNull(a.organisationRef, u"Null") + u", ";
  sql += NumberOrNull(a.TeleType, u"Null") + u", ";
  sql += TrimmedOrNull(a.STD) + u", ";
  sql += TrimmedOrNull(a.Number.ToTextOrEmpty()) + u", ";
  sql += TrimmedOrNull(a.Extension) + u", ";
  if (ToUpperAscii(a.Main) == u"Y") {
    bool fax = AsNumber(LookupValue(u"SELECT count(lookup_ref) FROM lookup WHERE lookup_ref = " +
                                    ToText(a.TeleType) + u" AND lookup_code like 'FAX%'")) != 0;
    ClearMainNumbers(fax, a.individualRef, a.organisationRef);
    sql += u"'Y', ";
  } else {
    sql += a.Main.empty() ? u"Null, " : u"'N', ";
  }
  sql += TrimmedOrNull(a.Comments) + u", ";
  sql += DateValue(a.ValidFrom) + u", ";
  sql += DateValue(a.ValidTo) + u", ";
  sql += NumberOrNull(a.contactRef, u"Null") + u")";
  std::optional<Error> failure;
  Variant id = InsertAndGetId(sql, {}, failure);
  trace.lastSql = sql;
  if (failure)
    unit.Cancel(*failure);
  else
    unit.Commit();
  return id.ToText();
}

void UpdateTelephoneNumber(UpdateTelephoneNumberArgs& a, Trace& trace) {
  UnitOfWork unit;  // the main marks cleared and the update land together
  ApplyConnectionString(a.connectionString);
  const TextView blank = u"Blank";
  Text sql = u"UPDATE telephone SET ";
  auto reference = [&](std::int32_t n, TextView column) {
    if (n == -1) return;
    sql += Text(column) + (n < 1 ? Text(u"Null") : ToText(n)) + u", ";
  };
  reference(a.individualRef, u" individual_ref = ");
  reference(a.organisationRef, u" organisation_ref = ");
  reference(a.TeleType, u"type = ");
  auto text = [&](const Text& v, TextView column) {
    if (v == blank) return;
    sql += Text(column) + (v.empty() ? Text(u"Null") : Quoted(Trim(v))) + u", ";
  };
  text(a.STD, u"std_code = ");
  text(a.Number, u"number = ");
  text(a.Extension, u"extension = ");
  if (!a.Main.empty() && a.Main != blank) {
    if (ToUpperAscii(a.Main) == u"Y") {
      bool fax = LookupValue(u"SELECT lookup_ref FROM lookup WHERE lookup_ref = " +
                             ToText(a.TeleType) + u" AND lookup_code like 'FAX%'")
                     .IsText();
      ClearMainNumbers(fax, a.individualRef, a.organisationRef);
      sql += u"main_number = 'Y', ";
    } else {
      sql += u"main_number = 'N', ";
    }
  }
  text(a.Comments, u"comments = ");
  auto date = [&](const Text& v, TextView column) {
    if (v.empty() || v == blank) return;
    sql += Text(column) + (IsGetDate(v) ? Text(u"GetDate()") : Quoted(v)) + u", ";
  };
  date(a.ValidFrom, u" valid_from = ");
  date(a.ValidTo, u" valid_to = ");
  sql.resize(sql.size() - 2);
  sql += u" WHERE telephone_ref = " + ToText(a.TelephoneRef);
  ExecuteSql(sql);
  unit.Commit();
  trace.lastSql = sql;
}

}  // namespace vexlan256::records
