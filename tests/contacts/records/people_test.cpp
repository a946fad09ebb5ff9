// People, organisations and contacts: derived columns, member accounts, the main
// contact and main organisation rules, and texts stored literally.
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

using People = RecordsDb;

// These tests add people, organisations and contacts through the library and read the stored rows
// back over a separate sqlite3 connection. They cover two outputs of each call: the columns in the
// tables, where a missing value is expected as NULL, and the argument struct, into which derived
// values such as Gender or MainContact are written back. Each test starts with an empty database,
// so some count rows without naming a ref. AddIndividual and AddOrganisation also write a member
// row, whose account name is checked as well.
TEST_F(People, IndividualWithTitleAndSurnameOnly) {
  AddIndividualArgs args{.Title = u"Mrs", .Surname = u"Smith"};
  std::int32_t ref = a.AddIndividual(args);
  ASSERT_GT(ref, 0);
  EXPECT_EQ(args.Gender, u"F");
  auto row = Rows(
      "SELECT gender, initials, known_as, salutation, label_name, forenames FROM "
      "individual WHERE individual_ref = " +
      std::to_string(ref));
  ASSERT_EQ(row.size(), 1u);
  // Without forenames there is nothing to build initials or a known-as name from, so these stay
  // NULL, while salutation and label name are both title plus surname.
  EXPECT_EQ(row[0],
            (std::vector<std::string>{"F", "NULL", "NULL", "Mrs Smith", "Mrs Smith", "NULL"}));
  EXPECT_EQ(One("SELECT account_name FROM member WHERE individual_ref = " + std::to_string(ref)),
            "Mrs Smith");
  // LastSql holds the latest statement, so this also shows that the member row is written after
  // the individual.
  EXPECT_EQ(a.LastSql, u"INSERT INTO member (individual_ref, account_name) VALUES (" + ToText(ref) +
                           u",'Mrs Smith')");
}

// The known-as name shortens the forenames: the forenames column keeps them whole,
// the caller's variable and the later names see only the first.
TEST_F(People, ForenamesAreShortenedAfterTheyAreStored) {
  // The label template has to be in the table before the call that uses it.
  Exec(
      "INSERT INTO app_profile (section, entry, value) VALUES ('LabelName', 'Label', "
      "'<Initials> <Surname>')");
  AddIndividualArgs args{.Title = u"Dr", .Forenames = u"anne marie", .Surname = u"Jones"};
  std::int32_t ref = a.AddIndividual(args);
  EXPECT_EQ(args.Forenames, u"anne");
  auto row = Rows(
      "SELECT forenames, initials, known_as, salutation, label_name FROM individual "
      "WHERE individual_ref = " +
      std::to_string(ref));
  ASSERT_EQ(row.size(), 1u);
  // The initials column comes from the full "anne marie", giving "A M". The label is built after
  // the shortening, so its <Initials> sees only "anne" and yields "a", in the case it was typed.
  EXPECT_EQ(row[0], (std::vector<std::string>{"anne marie", "A M", "anne", "Dr Jones", "a Jones"}));
}

// Matching ignores case and accepts a trailing full stop, as "mrs." shows. A title in neither
// list, such as Dr, leaves the gender empty, and a gender the caller gives wins over the title: Mr
// with F stays F.
TEST_F(People, GenderFromTheTitleLists) {
  struct C {
    const char16_t *title, *given, *gender;
  } cases[] = {
      {u"Mr", u"", u"M"}, {u"mrs.", u"", u"F"}, {u"Sir", u"", u"M"}, {u"Lady", u"", u"F"},
      {u"Dr", u"", u""},  {u"Mr", u"F", u"F"},  {u"R", u"", u"M"},  // a plain substring search: the
                                                                    // tail of "MR|" matches
  };
  for (const C& c : cases) {
    AddIndividualArgs args{.Title = c.title, .Surname = u"X", .Gender = c.given};
    a.AddIndividual(args);
    EXPECT_EQ(args.Gender, c.gender) << U8(c.title);
  }
}

TEST_F(People, IndividualWithNothingAtAll) {
  AddIndividualArgs args;
  std::int32_t ref = a.AddIndividual(args);
  ASSERT_GT(ref, 0);
  // No ref is needed in the condition because this is the only individual in a new database.
  EXPECT_EQ(Count("individual WHERE title IS NULL AND surname IS NULL AND label_name IS NULL AND "
                  "known_as IS NULL AND salutation IS NULL AND type IS NULL"),
            1);
  // The member row is written even when there is no name to put in it.
  EXPECT_EQ(Count("member WHERE account_name IS NULL AND individual_ref = " + std::to_string(ref)),
            1);
}

TEST_F(People, TextsReachTheTableLiterally) {
  // The quote would end the SQL literal if it were not escaped, and the rest would then run as a
  // statement.
  const Text nasty = u"O'Brien'); DELETE FROM member; --";
  AddIndividualArgs args{
      .Surname = nasty, .Comments = u"it's /* not */ a comment", .NINumber = u"AB123456C"};
  std::int32_t ref = a.AddIndividual(args);
  auto row =
      Rows("SELECT surname, comments, ni_number, type FROM individual WHERE individual_ref = " +
           std::to_string(ref));
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0],
            (std::vector<std::string>{U8(nasty), "it's /* not */ a comment", "AB123456C", "NULL"}));
  // Exactly the row this call wrote: none deleted and none extra.
  EXPECT_EQ(Count("member"), 1);
}

TEST_F(People, FailedInsertWritesNoMemberRow) {
  FailInserts("individual");
  AddIndividualArgs args{.Surname = u"Smith"};
  // Emptied so that the check below can only match a statement sent by this call.
  a.LastSql.clear();
  EXPECT_EQ(a.AddIndividual(args), 0);
  EXPECT_EQ(Count("member"), 0);
  // The refused insert is still the latest statement, so the member insert was not even attempted.
  EXPECT_EQ(a.LastSql.rfind(u"INSERT INTO individual (", 0), 0u);
}

TEST_F(People, OrganisationFromItsNameAlone) {
  AddOrganisationArgs args{.CompanyName = u"Smith's & Co", .Overseas = u"y", .HeadOffice = u"Y"};
  std::int32_t ref = a.AddOrganisation(args);
  ASSERT_GT(ref, 0);
  auto row = Rows(
      "SELECT company_name, trading_as, label_name, overseas, head_office, "
      "exclude_direct_m FROM organisation WHERE organisation_ref = " +
      std::to_string(ref));
  ASSERT_EQ(row.size(), 1u);
  // The company name fills trading_as and label_name when they are not given. The flags are
  // case-sensitive here: overseas "y" is stored as NULL, head_office "Y" as Y.
  EXPECT_EQ(row[0], (std::vector<std::string>{"Smith's & Co", "Smith's & Co", "Smith's & Co",
                                              "NULL", "Y", "NULL"}));
  EXPECT_EQ(One("SELECT account_name FROM member WHERE organisation_ref = " + std::to_string(ref)),
            "Smith's & Co");
}

TEST_F(People, ContactsKeepOneMainContactAndOneMainOrganisation) {
  AddIndividualArgs p1{.Title = u"Mr", .Surname = u"Ash"};
  AddIndividualArgs p2{.Title = u"Ms", .Surname = u"Birch"};
  std::int32_t ash = a.AddIndividual(p1), birch = a.AddIndividual(p2);
  AddOrganisationArgs o{.CompanyName = u"Acme"};
  std::int32_t acme = a.AddOrganisation(o);

  // The first current contact becomes main although the host passed no flag; the
  // display name comes from the person's label name.
  AddContactArgs c1{.organisationRef = acme, .individualRef = ash, .ValidFrom = u"GetDate()"};
  std::int32_t first = a.AddContact(c1);
  ASSERT_GT(first, 0);
  // The derived flags and display name are also written back into the caller's arguments.
  EXPECT_EQ(c1.MainContact, u"Y");
  EXPECT_EQ(c1.MainOrganisation, u"Y");
  EXPECT_EQ(c1.DisplayName, u"Mr Ash");

  // "y" takes the main mark from the first contact.
  AddContactArgs c2{.organisationRef = acme,
                    .individualRef = birch,
                    .ValidTo = u"2030-01-01",
                    .MainContact = u"y",
                    .ExcludeDirectM = u"y",
                    .Rank = 2};
  std::int32_t second = a.AddContact(c2);
  // Ordered by ref so that rows[0] is the first contact and rows[1] the second.
  auto rows = Rows(
      "SELECT contact_ref, main_contact, main_organisation, display_name, "
      "exclude_direct_m, rank, valid_to FROM contact ORDER BY contact_ref");
  ASSERT_EQ(rows.size(), 2u);
  // The contact that loses the mark gets NULL, not "N".
  EXPECT_EQ(rows[0][1], "NULL");
  // The second contact is Birch's first, so it becomes her main organisation without a flag. A
  // lower-case "y" counts for MainContact, yet for ExcludeDirectM it is stored as "N".
  EXPECT_EQ(rows[1], (std::vector<std::string>{std::to_string(second), "Y", "Y", "Ms Birch", "N",
                                               "2", "2030-01-01 00:00:00.000"}));
  // getdate() in any letter case is the database's current time, not the text.
  std::string from =
      One("SELECT valid_from FROM contact WHERE contact_ref = " + std::to_string(first));
  EXPECT_NE(from, "NULL");
  EXPECT_EQ(from.find("etdate"), std::string::npos) << from;
  // Stored times sort correctly as text, and the minute allows for small clock differences. The
  // unconverted text GetDate() would fail too, since "G" sorts after the digits.
  EXPECT_EQ(Count("contact WHERE valid_from <= datetime('now', 'localtime', '+1 minute') AND "
                  "contact_ref = " +
                  std::to_string(first)),
            1)
      << from;
}

}  // namespace
}  // namespace vexlan256::testing
