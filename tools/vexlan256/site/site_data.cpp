#include "site/site_data.hpp"

#include <string>

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "platform/db/database.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::site {

namespace {

// The person's newest current main link, with its address.
const char16_t* kPeople =
    u"SELECT i.individual_ref, isNull(i.title, '') AS title, isNull(i.forenames, '') AS forenames, "
    u"isNull(i.surname, '') AS surname, isNull(ll.ind_loc_ref, 0) AS ind_loc_ref, "
    u"isNull(ll.type, 0) AS type, isNull(ll.main_location, 'Y') AS main_location, "
    u"isNull(ll.differentiator, '') AS differentiator, isNull(ll.comments, '') AS comments, "
    u"isNull(l.display_name, '') AS display_name, isNull(l.address1, '') AS address1, "
    u"isNull(l.address2, '') AS address2, isNull(l.address3, '') AS address3, "
    u"isNull(l.town, '') AS town, isNull(l.county, '') AS county, "
    u"isNull(l.postcode, '') AS postcode, isNull(l.country_ref, 0) AS country_ref "
    u"FROM individual i "
    u"LEFT JOIN individual_loc ll ON ll.ind_loc_ref = (SELECT max(x.ind_loc_ref) FROM "
    u"individual_loc x WHERE x.individual_ref = i.individual_ref AND x.main_location = 'Y' "
    u"AND (x.valid_to IS NULL OR x.valid_to > getdate())) "
    u"LEFT JOIN location l ON l.location_ref = ll.location_ref ";

// The person's details; the newest current main e-mail address, voice number and fax
// number (a fax line is a telephone type whose code begins with FAX). The reference
// is appended.
const char16_t* kDetails =
    u"SELECT isNull(i.salutation, '') AS salutation, isNull(i.honours, '') AS honours, "
    u"i.date_of_birth, isNull(i.gender, '') AS gender, "
    u"isNull(e.email_address, '') AS email_address, isNull(e.type, 0) AS email_type, "
    u"isNull(t.std_code, '') AS tel_std, isNull(t.number, '') AS tel_number, "
    u"isNull(t.extension, '') AS tel_extension, isNull(t.type, 0) AS tel_type, "
    u"isNull(f.std_code, '') AS fax_std, isNull(f.number, '') AS fax_number, "
    u"isNull(f.extension, '') AS fax_extension, isNull(f.type, 0) AS fax_type "
    u"FROM individual i "
    u"LEFT JOIN email e ON e.email_ref = (SELECT max(x.email_ref) FROM email x "
    u"WHERE x.individual_ref = i.individual_ref AND x.main_email = 'Y' "
    u"AND (x.valid_to IS NULL OR x.valid_to > getdate())) "
    u"LEFT JOIN telephone t ON t.telephone_ref = (SELECT max(x.telephone_ref) FROM telephone x "
    u"LEFT JOIN lookup l ON l.lookup_ref = x.type WHERE x.individual_ref = i.individual_ref "
    u"AND x.main_number = 'Y' AND (x.valid_to IS NULL OR x.valid_to > getdate()) "
    u"AND NOT isNull(l.lookup_code, '') LIKE 'FAX%') "
    u"LEFT JOIN telephone f ON f.telephone_ref = (SELECT max(x.telephone_ref) FROM telephone x "
    u"JOIN lookup l ON l.lookup_ref = x.type WHERE x.individual_ref = i.individual_ref "
    u"AND x.main_number = 'Y' AND (x.valid_to IS NULL OR x.valid_to > getdate()) "
    u"AND l.lookup_code LIKE 'FAX%') "
    u"WHERE i.individual_ref = ";

Text Field(db::RowSet& rs, TextView name) { return rs.Field(name).ToText(); }

// A date as the person form's mask shows it (17-Apr-1961); empty for Null.
Text DayMonthYear(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return {};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const DateParts p = SplitDate(v.ToDate());
  const std::string day = std::to_string(p.day);
  return FromUtf8((day.size() < 2 ? "0" : "") + day + "-" + kMonths[p.month - 1] + "-" +
                  std::to_string(p.year));
}

// The current lookup references of a lookup type, in sort order; `condition` narrows
// them by code.
Text TypeList(const Text& connection, const char16_t* typeCode, const char16_t* condition) {
  Text list;
  EachRow(connection,
          u"SELECT l.lookup_ref FROM lookup l JOIN lookup_type lt ON lt.lookup_type_ref = "
          u"l.lookup_type_ref WHERE lt.lookup_type_code = '" +
              Text(typeCode) + u"' " + condition + u"AND " + Current(u"l") +
              u" ORDER BY l.sort_order",
          [&](db::RowSet& rs) {
            if (!list.empty()) list += u',';
            list += rs.Field(0).ToText();
          });
  return list;
}

Person ReadPerson(db::RowSet& rs) {
  Person p;
  p.ref = rs.Field(u"individual_ref").ToLong();
  p.title = Field(rs, u"title");
  p.forenames = Field(rs, u"forenames");
  p.surname = Field(rs, u"surname");
  PersonAddress& a = p.address;
  a.linkRef = rs.Field(u"ind_loc_ref").ToLong();
  a.type = rs.Field(u"type").ToLong();
  a.countryRef = rs.Field(u"country_ref").ToLong();
  a.main = Field(rs, u"main_location");
  a.differentiator = Field(rs, u"differentiator");
  a.displayName = Field(rs, u"display_name");
  a.add1 = Field(rs, u"address1");
  a.add2 = Field(rs, u"address2");
  a.add3 = Field(rs, u"address3");
  a.town = Field(rs, u"town");
  a.county = Field(rs, u"county");
  a.postcode = Field(rs, u"postcode");
  a.comments = Field(rs, u"comments");
  return p;
}

std::vector<Person> Read(const Text& connection, const Text& sql) {
  std::vector<Person> people;
  EachRow(connection, sql, [&](db::RowSet& rs) { people.push_back(ReadPerson(rs)); });
  return people;
}

}  // namespace

Text Person::Name() const {
  Text name;
  for (const Text* part : {&title, &forenames, &surname}) {
    if (part->empty()) continue;
    if (!name.empty()) name += u' ';
    name += *part;
  }
  return name;
}

void EachRow(const Text& connection, const Text& sql,
             const std::function<void(db::RowSet&)>& each) {
  auto c = OpenConnection(connection);
  struct Closing {
    std::shared_ptr<db::Connection>& c;
    ~Closing() { c->Close(); }
  } closing{c};
  auto rs = c->Open(sql);
  for (; !rs->Eof(); rs->MoveNext()) each(*rs);
  rs->Close();
}

std::vector<Row> Rows(const Text& connection, const Text& sql) {
  std::vector<Row> rows;
  EachRow(connection, sql, [&](db::RowSet& rs) {
    Row r;
    for (int i = 0; i < rs.FieldCount(); ++i) {
      Variant v = rs.Field(i);
      r.push_back(v.IsNull() || v.IsEmpty() ? Text() : v.ToText());
    }
    rows.push_back(std::move(r));
  });
  return rows;
}

void Execute(const Text& connection, const Text& sql) { ExecuteSql(sql, connection); }

Text Current(const char16_t* alias) {
  const Text column = *alias ? Text(alias) + u".valid_to" : Text(u"valid_to");
  return u"(" + column + u" IS NULL OR " + column + u" > getdate())";
}

Text Number(std::int64_t n) { return FromUtf8(std::to_string(n)); }

namespace {

// The condition of a search for `search` anywhere in a name or postcode; empty for none.
Text SearchCondition(const Text& search) {
  if (search.empty()) return {};
  const Text like = u"'%" + SqlQuote(search) + u"%'";
  return u"WHERE i.surname LIKE " + like + u" OR i.forenames LIKE " + like +
         u" OR l.postcode LIKE " + like + u" ";
}

}  // namespace

std::vector<Person> People(const Text& connection, const Text& search) {
  if (search.empty()) return People(connection);
  return Read(connection, Text(kPeople) + SearchCondition(search) +
                              u"ORDER BY i.surname, i.forenames, i.individual_ref");
}

PeoplePage PeopleOnPage(const Text& connection, const Text& search, std::size_t page,
                        std::size_t size) {
  // The rows up to the end of the page and one more, in the order of the name index, so
  // that the engine stops there; the rows before the page are read and dropped.
  const std::size_t skip = (page - 1) * size;
  auto c = OpenConnection(connection);
  auto rs = c->Open(u"SELECT TOP " + Number(static_cast<std::int64_t>(skip + size + 1)) +
                    Text(kPeople).substr(6) + SearchCondition(search) +
                    u"ORDER BY i.surname, i.forenames, i.individual_ref");
  PeoplePage result;
  for (std::size_t row = 0; !rs->Eof(); rs->MoveNext(), ++row) {
    if (row < skip) continue;
    if (row == skip + size) {
      result.more = true;
      break;
    }
    result.people.push_back(ReadPerson(*rs));
  }
  rs->Close();
  c->Close();
  return result;
}

std::vector<Person> People(const Text& connection) {
  return Read(connection, Text(kPeople) + u"ORDER BY i.surname, i.forenames, i.individual_ref");
}

std::optional<Person> FindPerson(const Text& connection, std::int32_t ref) {
  auto found = Read(connection,
                    Text(kPeople) + u"WHERE i.individual_ref = " + FromUtf8(std::to_string(ref)));
  if (found.empty()) return std::nullopt;
  return found.front();
}

bool IsCurrentLink(const Text& connection, std::int32_t person, std::int32_t link) {
  const auto rows = Rows(
      connection, u"SELECT count(*) FROM individual_loc WHERE individual_ref = " + Number(person) +
                      u" AND ind_loc_ref = " + Number(link) + u" AND " + Current(u""));
  return !rows.empty() && rows[0][0] != u"0";
}

Text AddressTypeList(const Text& connection) { return TypeList(connection, u"ADDR", u""); }
Text EmailTypeList(const Text& connection) { return TypeList(connection, u"EMLT", u""); }
Text TelephoneTypeList(const Text& connection) {
  return TypeList(connection, u"TELT", u"AND NOT l.lookup_code LIKE 'FAX%' ");
}

PersonDetails FindPersonDetails(const Text& connection, std::int32_t ref) {
  const Text n = FromUtf8(std::to_string(ref));
  PersonDetails d;
  EachRow(connection, Text(kDetails) + n, [&](db::RowSet& row) {
    db::RowSet* rs = &row;
    d.salutation = Field(*rs, u"salutation");
    d.honours = Field(*rs, u"honours");
    d.dateOfBirth = DayMonthYear(rs->Field(u"date_of_birth"));
    d.gender = Field(*rs, u"gender");
    d.email = Field(*rs, u"email_address");
    d.emailType = rs->Field(u"email_type").ToLong();
    auto number = [&](const Text& prefix) {
      return PhoneNumber{Field(*rs, prefix + u"std"), Field(*rs, prefix + u"number"),
                         Field(*rs, prefix + u"extension"), rs->Field(prefix + u"type").ToLong()};
    };
    d.telephone = number(u"tel_");
    d.fax = number(u"fax_");
  });
  return d;
}

}  // namespace vexlan256::site
