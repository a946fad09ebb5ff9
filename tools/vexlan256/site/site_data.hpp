// What the sample site's pages read and write in the database for themselves: the people
// to list, the address a form starts from, and the few writes no member of the library
// makes (a person's name and e-mail, an organisation's name, the label switch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256::db {
class RowSet;
}

namespace vexlan256::site {

// A person's current main address: the link (ind_loc_ref, 0 when there is none) and
// the values the address form shows.
struct PersonAddress {
  std::int32_t linkRef = 0;
  std::int32_t type = 0;
  std::int32_t countryRef = 0;
  Text main = u"Y";
  Text differentiator, displayName, add1, add2, add3, town, county, postcode, comments;
};

struct Person {
  std::int32_t ref = 0;
  Text title, forenames, surname;
  PersonAddress address;

  Text Name() const;
};

// The pages read and write through the library's own connection (OpenConnection): inside
// a unit of work (AsOneUnit) every read and write of a page, the library members' own
// included, runs on the unit's connection and lands together or not at all.
// Calls `each` for every row of a statement.
void EachRow(const Text& connection, const Text& sql, const std::function<void(db::RowSet&)>& each);
// The rows of a statement, every field as text (Null as empty).
using Row = std::vector<Text>;
std::vector<Row> Rows(const Text& connection, const Text& sql);
// Runs a statement that returns no rows.
void Execute(const Text& connection, const Text& sql);
// The one test of whether a row with valid_to (a lookup, a link, a number) is current:
// no end, or an end still to come. `alias` names the table ("l"), or is empty.
Text Current(const char16_t* alias);
Text Number(std::int64_t n);

// Every person, in surname order, with the main address.
std::vector<Person> People(const Text& connection);
// People whose name contains `search` (every person when it is empty).
std::vector<Person> People(const Text& connection, const Text& search);
std::optional<Person> FindPerson(const Text& connection, std::int32_t ref);

// One page of `People(connection, search)`: page `page` (from 1) of `size` people, and
// whether a later page has any. Only that page is held.
struct PeoplePage {
  std::vector<Person> people;
  bool more = false;
};
PeoplePage PeopleOnPage(const Text& connection, const Text& search, std::size_t page,
                        std::size_t size);

// Whether ind_loc_ref `link` is a current address link of the person.
bool IsCurrentLink(const Text& connection, std::int32_t person, std::int32_t link);

// A person's other details for the person form: the stored salutation and honours,
// the date of birth as dd-Mon-yyyy, and the current main e-mail address and main
// telephone and fax numbers with their types (0 when there is none).
struct PhoneNumber {
  Text std, number, extension;
  std::int32_t type = 0;
};

struct PersonDetails {
  Text salutation, honours, dateOfBirth, gender, email;
  std::int32_t emailType = 0;
  PhoneNumber telephone, fax;
};

PersonDetails FindPersonDetails(const Text& connection, std::int32_t ref);

// The types a form offers, as lookup references separated by commas: address types,
// e-mail types, and telephone types other than fax lines.
Text AddressTypeList(const Text& connection);
Text EmailTypeList(const Text& connection);
Text TelephoneTypeList(const Text& connection);

}  // namespace vexlan256::site
