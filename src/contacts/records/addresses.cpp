#include "contacts/records/addresses.hpp"

#include "contacts/names/name_formats.hpp"
#include "core/text_helpers.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::records {

namespace {

Text Num(std::int64_t n) { return ToText(n); }

// The country's name for a lookup reference, when one is given.
void FillCountry(AddressFields& f) {
  if (f.CountryRef > 0)
    f.Country =
        LookupText(u"SELECT lookup_full_desc FROM lookup WHERE lookup_ref = " + Num(f.CountryRef))
            .ToTextOrEmpty();
}

// Step 3 of a new link: an owner without a main address gets this one as main, and a
// main link clears the owner's other main marks. `main` ends as the SQL literal.
void SettleMain(const OwnerKind& k, std::int32_t owner, Text& main) {
  Text count = Text(u"SELECT count(*) FROM ") + k.linkTable + u" WHERE main_location = 'Y' and  " +
               k.ownerColumn + u" = " + Num(owner);
  if (AsNumber(LookupValue(count)) == 0) main = u"Y";
  if (main == u"Y") {
    ExecuteSql(Text(u"UPDATE ") + k.linkTable + u" SET main_location = NULL WHERE " +
               k.ownerColumn + u" = " + Num(owner));
    main = u"'Y'";
  } else {
    main = u"Null";
  }
}

// A member account without an invoice address takes this one.
void SettleInvoice(const OwnerKind& k, std::int32_t owner, bool& isInvoice) {
  Text count = Text(u"SELECT count(*) FROM member WHERE ") + k.ownerColumn + u" = " + Num(owner) +
               u" AND invoice_location IS NULL";
  if (AsNumber(LookupValue(count)) > 0) isInvoice = true;
}

Text TextOrNull(const Text& v) { return v.empty() ? Text(u"null") : Quoted(Trim(v)); }

}  // namespace

std::int32_t InsertAddress(const OwnerKind& k, std::int32_t owner, AddressFields& f,
                           const Text& connectionString, Trace& trace) {
  std::int32_t result = 0;
  int step = 1;
  // Called inside another member's unit (AmmendLocation), a failure belongs to that
  // member: its trap reports it and its whole unit is undone.
  const bool trapped = k.trapsInsert && !InUnitOfWork();
  auto body = [&] {
    UnitOfWork unit;
    ApplyConnectionString(connectionString);
    if (f.Display.empty())
      f.Display = names::DisplayAddressNameTrapped(f.Address1, f.Town, f.County, trace.lastError);
    FillCountry(f);
    Text sql =
        u"INSERT INTO LOCATION (display_name, address1, address2, address3, town, county, "
        u"postcode, country, country_ref, region1, region2) VALUES (";
    sql += TextOrNull(f.Display) + u", " + TextOrNull(f.Address1) + u", " + TextOrNull(f.Address2) +
           u", " + TextOrNull(f.Address3) + u", " + TextOrNull(f.Town) + u", " +
           TextOrNull(f.County) + u", " + ToUpperAscii(TextOrNull(f.Postcode)) + u", " +
           TextOrNull(f.Country) + u", " + NumberOrNull(f.CountryRef, u"null") + u", " +
           NumberOrNull(f.Region1, u"null") + u", " + NumberOrNull(f.Region2, u"null") + u")";

    step = 2;
    std::optional<Error> failure;
    std::int32_t location = AsNumber(InsertAndGetId(sql, {}, failure));
    // Without a location there is nothing to link: going on would clear the owner's
    // main mark and write a link (and invoice address) to location 0. The failure
    // reaches the trap where it is armed, so that LastError tells why.
    if (location == 0) {
      if (!failure) return;
      if (trapped && ThreadSettings::Current().SysDebug) throw *failure;
      unit.Cancel(*failure);
      return;
    }

    step = 3;
    SettleMain(k, owner, f.Main);

    step = 4;
    if (f.EditLink != 0) f.EditLink = 1;
    Text link = Text(k.insertLinkHead) + Num(owner) + u", " + Quoted(Trim(f.Differentiator)) +
                u", " + Num(f.AddressType) + u", " + Num(location) + u", getdate(), " + f.Main +
                u", " + Num(f.EditLink) + u", " +
                (f.Comments.empty() ? Text(u"NULL)") : Quoted(f.Comments) + u")");
    ExecuteSql(link);

    step = 5;
    if (k.hasMember) {
      SettleInvoice(k, owner, f.IsInvoiceAddress);
      if (f.IsInvoiceAddress)
        ExecuteSql(u"UPDATE member SET receipt_location = " + Num(location) +
                   u", invoice_location = " + Num(location) + u" WHERE " + k.ownerColumn + u" = " +
                   Num(owner));
    }

    step = 6;
    trace.lastSql = link;
    unit.Commit();
    // Only a committed location is a result: after a late failure nothing is kept.
    result = location;
  };
  if (trapped)
    WithFailureTrap(body, [&](const Error& e) { trace.lastError = StepForm(e, step, 6); });
  else
    body();
  return result;
}

std::int32_t LinkAddress(const OwnerKind& k, std::int32_t owner, LinkFields& f,
                         const Text& connectionString, Trace& trace) {
  UnitOfWork unit;
  ApplyConnectionString(connectionString);
  SettleMain(k, owner, f.Main);
  Text link = Text(u"INSERT INTO ") + k.linkTable + u" (" + k.ownerColumn +
              u", type, location_ref, valid_from, main_location, differentiator, edit_link) "
              u"VALUES (" +
              Num(owner) + u", " + Num(f.AddressType) + u", " + Num(f.LocationRef) +
              u", getdate(), " + f.Main + u", " + Quoted(f.Differentiator) + u", " +
              Num(f.EditLink) + u")";
  std::optional<Error> failure;
  std::int32_t result = AsNumber(InsertAndGetId(link, {}, failure));
  if (result == 0 && failure) {
    // The main marks cleared for this link are put back.
    trace.lastSql = link;
    unit.Cancel(*failure);
    return 0;
  }
  // Only a link that was made may make its location the account's invoice address.
  if (k.hasMember && result != 0) {
    SettleInvoice(k, owner, f.IsInvoiceAddress);
    if (f.IsInvoiceAddress)
      ExecuteSql(u"UPDATE member SET invoice_location = " + Num(f.LocationRef) + u" WHERE " +
                 k.ownerColumn + u" = " + Num(owner));
  }
  trace.lastSql = link;
  unit.Commit();
  return result;
}

namespace {

// The SET list's items, each followed by ", ", appended to the statement as it is built.
void TextColumn(Text& sql, const char16_t* column, const Text& v, bool upper = false) {
  sql += column;
  if (v.empty()) {
    sql += u" = null, ";
    return;
  }
  const Text q = SqlQuote(Trim(v));
  sql += u" = '";
  sql += upper ? ToUpperAscii(q) : q;
  sql += u"', ";
}

void NumberColumn(Text& sql, const char16_t* column, std::int32_t n) {
  sql += column;
  if (n >= 1) {
    sql += u" = ";
    sql += Num(n);
    sql += u", ";
  } else {
    sql += u" = null, ";
  }
}

void DateColumn(Text& sql, const char16_t* column, const Text& v) {
  if (v.empty()) return;
  sql += column;
  if (IsGetDate(v)) {
    sql += u" = GetDate(), ";
    return;
  }
  sql += u" = '";
  sql += SqlQuote(v);
  sql += u"', ";
}

void CutSeparator(Text& s) { s.resize(s.size() >= 2 ? s.size() - 2 : 0); }

}  // namespace

std::int32_t UpdateAddress(const OwnerKind& k, std::int32_t locationRef, std::int32_t linkRef,
                           AddressFields& f, const Text& connectionString, Trace& trace) {
  std::int32_t result = 0;
  // Inside another member's unit, failures are that member's (see InsertAddress).
  const bool trapped = k.updateFindsLocation && !InUnitOfWork();
  auto body = [&] {
    UnitOfWork unit;
    ApplyConnectionString(connectionString);
    std::int32_t owner = 0;
    std::int32_t location = locationRef;
    Text ownerSql = Text(u"SELECT ") + k.ownerColumn + u" FROM " + k.linkTable + u" WHERE " +
                    k.linkKey + u" = " + Num(linkRef);
    if (k.updateFindsLocation) {
      trace.lastSql = ownerSql;
      owner = AsNumber(LookupValue(trace.lastSql));
      trace.lastSql = Text(u"SELECT location_ref FROM ") + k.linkTable + u" WHERE " + k.linkKey +
                      u" = " + Num(linkRef);
      location = AsNumber(LookupValue(trace.lastSql));
    } else if (linkRef > 0) {
      owner = AsNumber(LookupValue(ownerSql));
    }

    if (f.Display.empty())
      f.Display = names::DisplayAddressNameTrapped(f.Address1, f.Town, f.County, trace.lastError);
    FillCountry(f);

    Text sql = u"UPDATE location SET ";
    sql.reserve(512);
    TextColumn(sql, u"display_name", f.Display);
    TextColumn(sql, u"address1", f.Address1);
    TextColumn(sql, u"address2", f.Address2);
    TextColumn(sql, u"address3", f.Address3);
    TextColumn(sql, u"town", f.Town);
    TextColumn(sql, u"county", f.County);
    TextColumn(sql, u"postcode", f.Postcode, true);
    TextColumn(sql, u"country", f.Country);
    NumberColumn(sql, u"country_ref", f.CountryRef);
    NumberColumn(sql, u"region1", f.Region1);
    NumberColumn(sql, u"region2", f.Region2);
    CutSeparator(sql);
    sql += u" WHERE location_ref = " + Num(location) + u"\r\n";

    if (f.Main == u"Y" && owner > 0) {
      sql += Text(u"UPDATE ") + k.linkTable + u" SET main_location = NULL WHERE " + k.ownerColumn +
             u" = " + Num(owner) + u"\r\n";
      f.Main = u"'Y'";
    } else {
      f.Main = k.notMain;
    }

    if (linkRef > 0) {
      Text link = Text(u"UPDATE ") + k.linkTable + u" SET ";
      if (f.AddressType > 0) link += u"type = " + Num(f.AddressType) + u", ";
      TextColumn(link, u"differentiator", f.Differentiator);
      link += u"main_location = " + f.Main + u", ";
      DateColumn(link, u"valid_from", f.ValidFrom);
      DateColumn(link, u"valid_to", f.ValidTo);
      TextColumn(link, u"comments", f.Comments);
      CutSeparator(link);
      link += Text(u" WHERE ") + k.linkKey + u" = " + Num(linkRef);
      sql += link;
    }

    if (!k.updateSqlAfterRun) trace.lastSql = sql;
    if (k.hasMember && f.IsInvoiceAddress && owner > 0)
      sql += u"\r\nUPDATE member SET invoice_location = " + Num(location) + u" WHERE " +
             k.ownerColumn + u" = " + Num(owner);
    ExecuteSql(sql);
    unit.Commit();
    if (k.updateSqlAfterRun) trace.lastSql = sql;
    result = location;
    // The success trace: the number form of the cleared failure state.
    const ThreadSettings& s = ThreadSettings::Current();
    if (k.updateFindsLocation && s.SysDebug && !s.OnErrorOnly) trace.lastError = u"0: ";
  };
  if (trapped)
    WithFailureTrap(body, [&](const Error& e) { trace.lastError = NumberForm(e); });
  else
    body();
  return result;
}

bool ChangeLocationOwner(std::int32_t locationRef, std::int32_t newOwnerLinkRef,
                         TextView entityType, Trace& trace) {
  bool result = false;
  WithFailureTrap(
      [&] {
        UnitOfWork unit;
        char16_t letter = entityType.empty() ? u'\0' : ToUpperAscii(entityType.substr(0, 1))[0];
        const OwnerKind* k = letter == u'O'   ? &Organisation
                             : letter == u'I' ? &Person
                             : letter == u'C' ? &Contact
                                              : nullptr;
        std::int32_t found = 0;
        if (k)
          found = AsNumber(LookupValue(Text(u"SELECT count(*) FROM ") + k->linkTable + u" WHERE " +
                                       k->linkKey + u" = " + Num(newOwnerLinkRef)));
        Text sql;
        if (found > 0) {
          for (const OwnerKind* each : {&Contact, &Organisation, &Person}) {
            sql = Text(u"UPDATE ") + each->linkTable + u" SET edit_link = 0 WHERE location_ref = " +
                  Num(locationRef);
            trace.lastSql = sql;
            ExecuteSql(sql);
          }
          sql = Text(u"UPDATE ") + k->linkTable + u" SET edit_link = 1 WHERE " + k->linkKey +
                u" = " + Num(newOwnerLinkRef);
          trace.lastSql = sql;
          ExecuteSql(sql);
          unit.Commit();
          result = true;
        }
        trace.lastSql = sql;
      },
      [&](const Error& e) { trace.lastError = NumberForm(e); });
  return result;
}

void InvalidateLocation(std::int32_t indLocRef, std::int32_t orgLocRef, std::int32_t contLocRef) {
  const std::pair<const OwnerKind*, std::int32_t> links[] = {
      {&Person, indLocRef}, {&Organisation, orgLocRef}, {&Contact, contLocRef}};
  AsOneUnit([&] {
    for (auto [k, ref] : links)
      if (ref > 0)
        ExecuteSql(Text(u"UPDATE ") + k->linkTable + u" SET valid_to = getdate() WHERE " +
                   k->linkKey + u" = " + Num(ref));
  });
}

}  // namespace vexlan256::records
