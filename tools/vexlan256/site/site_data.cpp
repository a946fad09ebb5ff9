#include "site/site_data.hpp"

#include "platform/db/database.hpp"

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

Text Field(db::RowSet& rs, const char16_t* name) { return rs.Field(name).ToText(); }

std::vector<Person> Read(const Text& connection, const Text& sql) {
  auto c = db::Open(connection);
  auto rs = c->Open(sql);
  std::vector<Person> people;
  for (; !rs->Eof(); rs->MoveNext()) {
    Person p;
    p.ref = rs->Field(u"individual_ref").ToLong();
    p.title = Field(*rs, u"title");
    p.forenames = Field(*rs, u"forenames");
    p.surname = Field(*rs, u"surname");
    PersonAddress& a = p.address;
    a.linkRef = rs->Field(u"ind_loc_ref").ToLong();
    a.type = rs->Field(u"type").ToLong();
    a.countryRef = rs->Field(u"country_ref").ToLong();
    a.main = Field(*rs, u"main_location");
    a.differentiator = Field(*rs, u"differentiator");
    a.displayName = Field(*rs, u"display_name");
    a.add1 = Field(*rs, u"address1");
    a.add2 = Field(*rs, u"address2");
    a.add3 = Field(*rs, u"address3");
    a.town = Field(*rs, u"town");
    a.county = Field(*rs, u"county");
    a.postcode = Field(*rs, u"postcode");
    a.comments = Field(*rs, u"comments");
    people.push_back(std::move(p));
  }
  rs->Close();
  c->Close();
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

std::vector<Person> People(const Text& connection) {
  return Read(connection, Text(kPeople) + u"ORDER BY i.surname, i.forenames, i.individual_ref");
}

std::optional<Person> FindPerson(const Text& connection, std::int32_t ref) {
  auto found = Read(connection,
                    Text(kPeople) + u"WHERE i.individual_ref = " + FromUtf8(std::to_string(ref)));
  if (found.empty()) return std::nullopt;
  return found.front();
}

Text AddressTypeList(const Text& connection) {
  auto c = db::Open(connection);
  auto rs = c->Open(
      u"SELECT l.lookup_ref FROM lookup l JOIN lookup_type lt ON lt.lookup_type_ref = "
      u"l.lookup_type_ref WHERE lt.lookup_type_code = 'ADDR' AND (l.valid_to IS NULL OR "
      u"l.valid_to > getdate()) ORDER BY l.sort_order");
  Text list;
  for (; !rs->Eof(); rs->MoveNext()) {
    if (!list.empty()) list += u',';
    list += rs->Field(0).ToText();
  }
  rs->Close();
  c->Close();
  return list;
}

}  // namespace vexlan256::site
