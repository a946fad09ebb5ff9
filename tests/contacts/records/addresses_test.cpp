// Addresses for the three owner kinds: new locations and links, main addresses,
// invoice addresses, updates in one batch, edit rights and ended links.
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

class Addresses : public RecordsDb {
 protected:
  void SetUp() override {
    RecordsDb::SetUp();
    AddIndividualArgs p{.Title = u"Mr", .Surname = u"Ash"};
    person = a.AddIndividual(p);
    AddOrganisationArgs o{.CompanyName = u"Acme"};
    organisation = a.AddOrganisation(o);
    AddContactArgs c{.organisationRef = organisation, .individualRef = person};
    contact = a.AddContact(c);
    kent = LookupRow("CTRY", "UK", "United Kingdom");
  }
  std::int32_t person = 0, organisation = 0, contact = 0, kent = 0;
};

// One owner kind as the tests drive it: its insert, link and update members.
struct Kind {
  const char* name;
  const char* table;
  const char* ownerColumn;
  const char* linkKey;
  bool member;
};
const Kind kinds[] = {
    {"person", "individual_loc", "individual_ref", "ind_loc_ref", true},
    {"organisation", "organisation_loc", "organisation_ref", "org_loc_ref", true},
    {"contact", "contact_loc", "contact_ref", "cont_loc_ref", false},
};

TEST_F(Addresses, FirstAddressOfAPerson) {
  InsertIndividualAddressArgs args{.individualRef = person,
                                   .Address1 = u" 1 High St ",
                                   .Town = u"Leeds",
                                   .County = u"kent",
                                   .Postcode = u"ls1 1aa",
                                   .Country = u"typed",
                                   .CountryRef = kent,
                                   .AddressType = 7,
                                   .EditLink = 5,
                                   .Comments = u"side door"};
  std::int32_t loc = a.InsertIndividualAddress(args);
  ASSERT_GT(loc, 0);
  EXPECT_EQ(args.Display, u"1 High St, Leeds, KENT");
  EXPECT_EQ(args.Country, u"United Kingdom");
  EXPECT_EQ(args.Main, u"'Y'");
  EXPECT_EQ(args.EditLink, 1);
  EXPECT_TRUE(args.IsInvoiceAddress);
  std::string l = std::to_string(loc);
  EXPECT_EQ(Rows("SELECT display_name, address1, postcode, country, country_ref, region1 FROM "
                 "location WHERE location_ref = " +
                 l)[0],
            (std::vector<std::string>{"1 High St, Leeds, KENT", "1 High St", "LS1 1AA",
                                      "United Kingdom", std::to_string(kent), "NULL"}));
  auto link = Rows(
      "SELECT ind_loc_ref, main_location, edit_link, type, differentiator, comments FROM "
      "individual_loc WHERE location_ref = " +
      l);
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(link[0][1], "Y");
  EXPECT_EQ(link[0][2], "1");
  EXPECT_EQ(link[0][3], "7");
  EXPECT_EQ(link[0][4], "");
  EXPECT_EQ(link[0][5], "side door");
  EXPECT_EQ(Rows("SELECT receipt_location, invoice_location FROM member WHERE individual_ref = " +
                 std::to_string(person))[0],
            (std::vector<std::string>{l, l}));
  EXPECT_EQ(a.LastSql,
            u"INSERT INTO individual_loc (individual_ref, differentiator, type, location_ref, "
            u"valid_from, main_location, edit_link, comments) VALUES (" +
                ToText(person) + u", '', 7, " + ToText(loc) + u", getdate(), 'Y', 1, 'side door')");
}

// Every kind keeps one main address per owner; only people and organisations have a
// member account whose invoice address is set, and only once.
TEST_F(Addresses, SecondAddressesOfEachKind) {
  for (const Kind& k : kinds) {
    auto accounts = Rows("SELECT * FROM member ORDER BY member_ref");
    SCOPED_TRACE(k.name);
    std::int32_t owner = k.member ? (k.table[0] == 'i' ? person : organisation) : contact;
    auto insert = [&](const char16_t* main, const char16_t* town) {
      if (k.table[0] == 'i') {
        InsertIndividualAddressArgs x{.individualRef = owner, .Town = town, .Main = main};
        std::int32_t r = a.InsertIndividualAddress(x);
        return std::pair{r, x.Main};
      }
      if (k.table[0] == 'o') {
        InsertOrganisationAddressArgs x{.organisationRef = owner, .Town = town, .Main = main};
        std::int32_t r = a.InsertOrganisationAddress(x);
        return std::pair{r, x.Main};
      }
      InsertContactAddressArgs x{.contactRef = owner, .Town = town, .Main = main};
      std::int32_t r = a.InsertContactAddress(x);
      return std::pair{r, x.Main};
    };
    auto [first, m1] = insert(u"", u"York");
    auto [second, m2] = insert(u"", u"Hull");
    auto [third, m3] = insert(u"Y", u"Bath");
    EXPECT_EQ(m1, u"'Y'");
    EXPECT_EQ(m2, u"Null");
    EXPECT_EQ(m3, u"'Y'");
    std::string where =
        std::string(k.table) + " WHERE " + k.ownerColumn + " = " + std::to_string(owner);
    EXPECT_EQ(Count(where), 3);
    EXPECT_EQ(One("SELECT location_ref FROM " + where + " AND main_location = 'Y'"),
              std::to_string(third));
    if (k.member)
      EXPECT_EQ(One("SELECT invoice_location FROM member WHERE " + std::string(k.ownerColumn) +
                    " = " + std::to_string(owner)),
                std::to_string(first));
    else  // a contact has no member account: nothing there changes
      EXPECT_EQ(Rows("SELECT * FROM member ORDER BY member_ref"), accounts);
  }
}

TEST_F(Addresses, DisplayNameOfNoLinesWithAndWithoutTheTrap) {
  ThreadSettings::Current().SysDebug = true;
  InsertIndividualAddressArgs args{.individualRef = person, .Postcode = u"LS1"};
  std::int32_t loc = a.InsertIndividualAddress(args);
  ASSERT_GT(loc, 0);
  EXPECT_EQ(One("SELECT display_name FROM location WHERE location_ref = " + std::to_string(loc)),
            "NULL");
  EXPECT_EQ(a.LastError.rfind(u"DisplayAddressName:- 5: ", 0), 0u) << U8(a.LastError);

  ThreadSettings::Current().SysDebug = false;
  int before = Count("location");
  InsertIndividualAddressArgs again{.individualRef = person};
  EXPECT_THROW(a.InsertIndividualAddress(again), Error);
  EXPECT_EQ(Count("location"), before);
}

// The person's insert traps with the step form; the others let the failure through.
TEST_F(Addresses, FailedLinkInsertAndTheStepForm) {
  FailInserts("individual_loc");
  FailInserts("organisation_loc");
  ThreadSettings::Current().SysDebug = true;
  a.LastSql = u"earlier";
  InsertIndividualAddressArgs p{.individualRef = person, .Town = u"York"};
  EXPECT_EQ(a.InsertIndividualAddress(p), 0);
  EXPECT_EQ(a.LastSql, u"earlier");
  EXPECT_EQ(a.LastError.rfind(u"Description: ", 0), 0u) << U8(a.LastError);
  EXPECT_NE(a.LastError.find(u"<br>Source: "), Text::npos);
  EXPECT_EQ(a.LastError.substr(a.LastError.size() - 16), u"<br>Step: 4 of 6");

  InsertOrganisationAddressArgs o{.organisationRef = organisation, .Town = u"York"};
  EXPECT_THROW(a.InsertOrganisationAddress(o), Error);
}

// Without a location nothing is linked: the owner's main mark and invoice address stay.
TEST_F(Addresses, FailedLocationInsertWritesNothingElse) {
  InsertIndividualAddressArgs p{.individualRef = person, .Town = u"York"};
  std::int32_t loc = a.InsertIndividualAddress(p);
  FailInserts("location");
  InsertIndividualAddressArgs q{
      .individualRef = person, .Town = u"Hull", .Main = u"Y", .IsInvoiceAddress = true};
  EXPECT_EQ(a.InsertIndividualAddress(q), 0);
  EXPECT_EQ(Count("individual_loc"), 1);
  EXPECT_EQ(One("SELECT main_location FROM individual_loc"), "Y");
  EXPECT_EQ(
      One("SELECT invoice_location FROM member WHERE individual_ref = " + std::to_string(person)),
      std::to_string(loc));
}

TEST_F(Addresses, LinksToAnExistingLocation) {
  InsertOrganisationAddressArgs o{.organisationRef = organisation, .Town = u"York"};
  std::int32_t loc = a.InsertOrganisationAddress(o);

  CreateIndividualLinkAddressArgs p{.individualRef = person,
                                    .LocationRef = loc,
                                    .AddressType = 3,
                                    .EditLink = 5,
                                    .Differentiator = u" c/o O'Hara "};
  std::int32_t link = a.CreateIndividualLinkAddress(p);
  ASSERT_GT(link, 0);
  EXPECT_EQ(p.Main, u"'Y'");
  EXPECT_TRUE(p.IsInvoiceAddress);
  EXPECT_EQ(Rows("SELECT edit_link, differentiator, main_location FROM individual_loc WHERE "
                 "ind_loc_ref = " +
                 std::to_string(link))[0],
            (std::vector<std::string>{"5", " c/o O'Hara ", "Y"}));
  // Only the invoice address is set by a link; the receipt address stays empty.
  EXPECT_EQ(Rows("SELECT receipt_location, invoice_location FROM member WHERE individual_ref = " +
                 std::to_string(person))[0],
            (std::vector<std::string>{"NULL", std::to_string(loc)}));

  CreateContactLinkAddressArgs c{.contactRef = contact, .LocationRef = loc, .Main = u"N"};
  EXPECT_GT(a.CreateContactLinkAddress(c), 0);
  EXPECT_EQ(c.Main, u"'Y'");  // the contact's first address is its main one
}

TEST_F(Addresses, UpdateInOneBatch) {
  InsertIndividualAddressArgs first{.individualRef = person, .Town = u"York", .AddressType = 4};
  std::int32_t loc1 = a.InsertIndividualAddress(first);
  InsertIndividualAddressArgs second{.individualRef = person, .Town = u"Hull"};
  std::int32_t loc2 = a.InsertIndividualAddress(second);
  std::string link2 =
      One("SELECT ind_loc_ref FROM individual_loc WHERE location_ref = " + std::to_string(loc2));
  Exec(
      "UPDATE individual_loc SET valid_to = '2031-01-01 00:00:00.000', type = 4 WHERE ind_loc_ref "
      "= " +
      link2);

  UpdateIndividualAddressArgs u{.LocationRef = loc2,
                                .IndLocRef = std::stoi(link2),
                                .Address1 = u"2 Mill's Lane",
                                .Town = u"Hull",
                                .Postcode = u"hu1 --",
                                .AddressType = 0,
                                .Main = u"Y",
                                .ValidFrom = u"GETDATE()",
                                .IsInvoiceAddress = true};
  EXPECT_EQ(a.UpdateIndividualAddress(u), loc2);
  EXPECT_EQ(u.Main, u"'Y'");
  EXPECT_EQ(u.Display, u"2 Mill's Lane, Hull");
  EXPECT_EQ(Rows("SELECT display_name, address1, postcode, county FROM location WHERE "
                 "location_ref = " +
                 std::to_string(loc2))[0],
            (std::vector<std::string>{"2 Mill's Lane, Hull", "2 Mill's Lane", "HU1 --", "NULL"}));
  EXPECT_EQ(Rows("SELECT main_location, type, valid_to, valid_from IS NOT NULL FROM individual_loc "
                 "WHERE ind_loc_ref = " +
                 link2)[0],
            (std::vector<std::string>{"Y", "4", "2031-01-01 00:00:00.000", "1"}));
  EXPECT_EQ(
      One("SELECT main_location FROM individual_loc WHERE location_ref = " + std::to_string(loc1)),
      "NULL");
  EXPECT_EQ(
      One("SELECT invoice_location FROM member WHERE individual_ref = " + std::to_string(person)),
      std::to_string(loc2));
  // LastSql holds the batch before the invoice statement.
  EXPECT_EQ(a.LastSql.find(u"UPDATE member"), Text::npos);
  EXPECT_NE(a.LastSql.find(u"\r\nUPDATE individual_loc SET main_location = NULL WHERE "
                           u"individual_ref = " +
                           ToText(person) + u"\r\n"),
            Text::npos);

  // Without a link only the location is written; an end date of getdate() ends the link.
  UpdateIndividualAddressArgs bare{.LocationRef = loc1, .Town = u"Ripon", .Main = u"Y"};
  a.UpdateIndividualAddress(bare);
  EXPECT_EQ(bare.Main, u"Null");
  EXPECT_EQ(One("SELECT town FROM location WHERE location_ref = " + std::to_string(loc1)), "Ripon");
  EXPECT_EQ(Count("individual_loc WHERE main_location = 'Y'"), 1);
}

TEST_F(Addresses, OrganisationAndContactUpdates) {
  InsertOrganisationAddressArgs o{.organisationRef = organisation, .Town = u"York"};
  std::int32_t loc = a.InsertOrganisationAddress(o);
  std::int32_t orgLink = std::stoi(One("SELECT org_loc_ref FROM organisation_loc"));
  UpdateOrganisationAddressArgs u{.LocationRef = loc,
                                  .OrgLocRef = orgLink,
                                  .Town = u"Leeds",
                                  .Main = u"N",
                                  .ValidTo = u"getdate()",
                                  .IsInvoiceAddress = true};
  a.UpdateOrganisationAddress(u);
  EXPECT_EQ(u.Main, u"'N'");
  EXPECT_EQ(One("SELECT main_location FROM organisation_loc"), "N");
  EXPECT_EQ(Count("organisation_loc WHERE valid_to IS NOT NULL"), 1);
  EXPECT_NE(a.LastSql.find(u"\r\nUPDATE member SET invoice_location = "), Text::npos);

  CreateContactLinkAddressArgs c{.contactRef = contact, .LocationRef = loc};
  a.CreateContactLinkAddress(c);
  InsertContactAddressArgs c2{.contactRef = contact, .Town = u"Bath", .Main = u"Y"};
  std::int32_t loc2 = a.InsertContactAddress(c2);
  EXPECT_EQ(One("SELECT location_ref FROM contact_loc WHERE main_location = 'Y'"),
            std::to_string(loc2));
  std::int32_t contLink = std::stoi(
      One("SELECT cont_loc_ref FROM contact_loc WHERE location_ref = " + std::to_string(loc)));
  ThreadSettings::Current().SysDebug = true;
  UpdateContactAddressArgs cu{.ContLocRef = contLink, .Town = u"Wells", .Main = u"Y"};
  EXPECT_EQ(a.UpdateContactAddress(cu), loc);
  EXPECT_EQ(a.LastError, u"0: ");
  EXPECT_EQ(One("SELECT location_ref FROM contact_loc WHERE main_location = 'Y'"),
            std::to_string(loc));
  EXPECT_EQ(Count("contact_loc WHERE main_location = 'Y'"), 1);
}

TEST_F(Addresses, ChangeLocationOwnerMovesTheEditMark) {
  InsertOrganisationAddressArgs o{.organisationRef = organisation, .Town = u"York", .EditLink = 1};
  std::int32_t loc = a.InsertOrganisationAddress(o);
  CreateIndividualLinkAddressArgs p{.individualRef = person, .LocationRef = loc};
  std::int32_t link = a.CreateIndividualLinkAddress(p);
  Text kind = u"individual";
  std::int32_t unknown = link + 100;
  a.LastSql = u"earlier";
  EXPECT_FALSE(a.ChangeLocationOwner(loc, unknown, kind));
  EXPECT_EQ(a.LastSql, u"");
  EXPECT_EQ(One("SELECT edit_link FROM organisation_loc"), "1");

  EXPECT_TRUE(a.ChangeLocationOwner(loc, link, kind));
  EXPECT_EQ(One("SELECT edit_link FROM organisation_loc"), "0");
  EXPECT_EQ(One("SELECT edit_link FROM individual_loc"), "1");
  EXPECT_EQ(a.LastSql,
            u"UPDATE individual_loc SET edit_link = 1 WHERE ind_loc_ref = " + ToText(link));
  Text other = u"x";
  EXPECT_FALSE(a.ChangeLocationOwner(loc, link, other));
}

// References that name no row change no row: each member gives its own neutral result.
TEST_F(Addresses, UnknownReferencesChangeNothing) {
  InsertIndividualAddressArgs p{.individualRef = person, .Town = u"York"};
  a.InsertIndividualAddress(p);
  const std::string snapshot =
      "SELECT * FROM location l JOIN individual_loc ll ON ll.location_ref = l.location_ref";
  auto before = Rows(snapshot);
  auto members = Rows("SELECT * FROM member");

  UpdateIndividualAddressArgs u{.LocationRef = 999,
                                .IndLocRef = 998,
                                .Town = u"Leeds",
                                .Main = u"Y",
                                .IsInvoiceAddress = true};
  EXPECT_EQ(a.UpdateIndividualAddress(u), 999);
  UpdateContactAddressArgs c{.ContLocRef = 997, .Town = u"Leeds", .Main = u"Y"};
  EXPECT_EQ(a.UpdateContactAddress(c), 0);
  std::int32_t unknown = 996;
  a.InvalidateLocation(unknown, unknown, unknown);
  Text kind = u"Contact";
  std::int32_t loc = 1;
  EXPECT_FALSE(a.ChangeLocationOwner(loc, unknown, kind));

  EXPECT_EQ(Rows(snapshot), before);
  EXPECT_EQ(Rows("SELECT * FROM member"), members);
}

// A failing statement inside a trapped member: with SysDebug on, the neutral result and
// the number form of that very failure; with it off, the failure itself, LastError kept.
TEST_F(Addresses, TrappedMembersOnAFailingStatement) {
  InsertIndividualAddressArgs p{.individualRef = person, .Town = u"York"};
  std::int32_t loc = a.InsertIndividualAddress(p);
  CreateContactLinkAddressArgs c{.contactRef = contact, .LocationRef = loc};
  std::int32_t contLink = a.CreateContactLinkAddress(c);
  std::int32_t indLink = std::stoi(One("SELECT ind_loc_ref FROM individual_loc"));
  Exec(
      "CREATE TRIGGER fail_updates BEFORE UPDATE ON location BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  Exec(
      "CREATE TRIGGER fail_edit BEFORE UPDATE OF edit_link ON contact_loc BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");

  auto update = [&] {
    UpdateContactAddressArgs u{.ContLocRef = contLink, .Town = u"Leeds"};
    return a.UpdateContactAddress(u);
  };
  auto owner = [&] {
    Text kind = u"I";
    return a.ChangeLocationOwner(loc, indLink, kind);
  };
  for (int member = 0; member < 2; ++member) {
    SCOPED_TRACE(member);
    ThreadSettings::Current().SysDebug = false;
    a.LastError = u"kept";
    Text expected;
    try {
      member == 0 ? (void)update() : (void)owner();
      ADD_FAILURE() << "no failure raised";
    } catch (const Error& e) {
      expected = NumberForm(e);
      EXPECT_NE(e.description.find(u"refused"), Text::npos) << U8(e.description);
    }
    EXPECT_EQ(a.LastError, u"kept");

    ThreadSettings::Current().SysDebug = true;
    if (member == 0)
      EXPECT_EQ(update(), 0);
    else
      EXPECT_FALSE(owner());
    EXPECT_EQ(a.LastError, expected);
  }
  EXPECT_EQ(One("SELECT town FROM location"), "York");
}

TEST_F(Addresses, InvalidateLocationEndsOnlyTheGivenLinks) {
  InsertIndividualAddressArgs p{.individualRef = person, .Town = u"York"};
  std::int32_t loc = a.InsertIndividualAddress(p);
  CreateContactLinkAddressArgs c{.contactRef = contact, .LocationRef = loc};
  std::int32_t contLink = a.CreateContactLinkAddress(c);
  std::int32_t none = 0;
  a.InvalidateLocation(none, none, contLink);
  EXPECT_EQ(Count("contact_loc WHERE valid_to IS NOT NULL"), 1);
  EXPECT_EQ(Count("individual_loc WHERE valid_to IS NOT NULL"), 0);
  EXPECT_EQ(Count("location"), 1);
}

}  // namespace
}  // namespace vexlan256::testing
