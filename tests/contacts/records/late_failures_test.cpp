// A record member whose later statement fails leaves the database as it found it; a
// busy database and values the database cannot take are reported, never passed over.
#include <functional>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// These tests make the library's record members fail part-way and check that the database, the
// member's result and LastError are as expected. The fixture seeds one person, organisation and
// contact with addresses and a telephone, keeping their refs in fields that the cases read.
// Failures come from triggers created over the fixture's own sqlite3 connection, from values that
// cannot be stored, or from a write lock that connection holds. Table contents are compared as
// text before and after each call or group of calls. Errors arrive either raised or, with SysDebug
// on, as text in LastError, so each case sets that switch.
std::string Num(std::int32_t n) { return std::to_string(n); }

class LateFailures : public RecordsDb {
 protected:
  // The order matters: links need the person, organisation and contact refs, and each link ref is
  // looked up through the location ref its insert returned. The person gets two addresses, so
  // mainLink and otherLink are different links of the same owner.
  void SetUp() override {
    RecordsDb::SetUp();
    AddIndividualArgs p{.Title = u"Ms", .Surname = u"Ash"};
    person = a.AddIndividual(p);
    AddOrganisationArgs o{.CompanyName = u"Acme"};
    organisation = a.AddOrganisation(o);
    AddContactArgs c{.organisationRef = organisation, .individualRef = person};
    contact = a.AddContact(c);
    InsertIndividualAddressArgs home{.individualRef = person, .Town = u"York"};
    location = a.InsertIndividualAddress(home);
    InsertIndividualAddressArgs work{.individualRef = person, .Town = u"Hull"};
    std::int32_t second = a.InsertIndividualAddress(work);
    mainLink = Ref("SELECT ind_loc_ref FROM individual_loc WHERE location_ref = ", location);
    otherLink = Ref("SELECT ind_loc_ref FROM individual_loc WHERE location_ref = ", second);
    InsertOrganisationAddressArgs office{.organisationRef = organisation, .Town = u"Leeds"};
    orgLocation = a.InsertOrganisationAddress(office);
    orgLink = Ref("SELECT org_loc_ref FROM organisation_loc WHERE location_ref = ", orgLocation);
    InsertContactAddressArgs desk{.contactRef = contact, .Town = u"Leeds"};
    contactLink = Ref("SELECT cont_loc_ref FROM contact_loc WHERE location_ref = ",
                      a.InsertContactAddress(desk));
    voice = LookupRow("TELT", "TEL", "Telephone");
    InsertTelephoneNumberArgs t{
        .TeleType = voice, .individualRef = person, .Number = u"1", .Main = u"Y"};
    // The member returns text. A "False" makes stoi throw, and a "-1" is caught by the ASSERT_GT
    // below, so no case runs with a bad telephone ref.
    telephone = std::stoi(U8(a.InsertTelephoneNumber(t)));
    ASSERT_GT(otherLink, 0);
    ASSERT_GT(contactLink, 0);
    ASSERT_GT(telephone, 0);
  }

  // The number is appended to the end of the query, so the query must stop just where the value
  // belongs. When no row matches, One gives "" and stoi throws, which fails the test instead of
  // passing on a zero ref.
  std::int32_t Ref(const std::string& sql, std::int32_t n) {
    return std::stoi(One(sql + std::to_string(n)));
  }

  // Every row of every table the record members write.
  std::string Snapshot() {
    // Values end in "|" and rows in a newline, so two snapshots are equal only when the same rows
    // come back in the same order. Only the tables named here are compared: a member that starts
    // writing to another one needs it added to this list.
    std::string all;
    for (const char* table : {"individual", "organisation", "contact", "member", "location",
                              "individual_loc", "organisation_loc", "contact_loc", "telephone"}) {
      all += std::string(table) + ":";
      for (const auto& row : Rows(std::string("SELECT * FROM ") + table)) {
        for (const auto& v : row) all += v + "|";
        all += "\n";
      }
    }
    return all;
  }

  // Makes the statements of `event` ("INSERT", "UPDATE") on `table` fail, or only those
  // whose new row matches `when`.
  void Fail(const std::string& event, const std::string& table, const std::string& when = "") {
    // The count of live triggers makes the name unique: fail_0, then fail_1. This holds because
    // triggers_ only shrinks when DropTriggers empties it.
    const std::string name = "fail_" + std::to_string(triggers_.size());
    // RAISE(ABORT) undoes the refused statement alone and leaves an open transaction open, so what
    // earlier statements of the call wrote is still there until the member itself rolls it back.
    // The word 'refused' travels in the error message, where one case looks for it.
    Exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
         (when.empty() ? "" : " WHEN " + when) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    triggers_.push_back(name);
  }
  void DropTriggers() {
    for (const auto& t : triggers_) Exec("DROP TRIGGER " + t);
    // Numbering starts again at fail_0 for the next case, which is only possible once the old
    // triggers are gone from the database.
    triggers_.clear();
  }

  // The member's result as text, or the number of the error it raised.
  static std::string Outcome(const std::function<std::string()>& call) {
    try {
      return call();
    } catch (const Error& e) {
      return "raised " + std::to_string(e.number);
    }
  }

  std::int32_t person = 0, organisation = 0, contact = 0, location = 0, mainLink = 0, otherLink = 0,
               orgLocation = 0, orgLink = 0, contactLink = 0, voice = 0, telephone = 0;
  std::vector<std::string> triggers_;
};

// Each member with a statement made to fail after others of the same call have run:
// nothing it wrote stays, and its result and LastError are those of a member that
// wrote nothing (with the trap armed, LastError holds the member's failure form).
TEST_F(LateFailures, MemberIsUndoneWhole) {
  // The functions capture by reference and run later in the loop, so act sees what arrange has
  // just stored, as with spare. Act turns its result into text so that members returning numbers,
  // text or nothing share one table.
  struct Case {
    const char* name;
    bool sysDebug;
    std::function<void()> arrange;
    std::function<std::string()> act;
    std::string result;
    std::string lastError;  // a part of LastError; "kept" when it must stay untouched
  };
  const std::string notADate = "raised 241";
  std::int32_t spare = 0;
  const Case cases[] = {
      {"UpdateIndividualAddress", false, [] {},
       [&] {
         // ValidTo is the value that cannot be converted, while Address1 and Main are valid
         // changes. The snapshot would show either of them if it stayed behind.
         UpdateIndividualAddressArgs u{.LocationRef = location,
                                       .IndLocRef = otherLink,
                                       .Address1 = u"PARTIAL",
                                       .Main = u"Y",
                                       .ValidTo = u"not a date"};
         return Num(a.UpdateIndividualAddress(u));
       },
       notADate, "kept"},
      {"UpdateOrganisationAddress", false, [] {},
       [&] {
         UpdateOrganisationAddressArgs u{.LocationRef = orgLocation,
                                         .OrgLocRef = orgLink,
                                         .Address1 = u"PARTIAL",
                                         .Main = u"Y",
                                         .ValidTo = u"not a date"};
         return Num(a.UpdateOrganisationAddress(u));
       },
       notADate, "kept"},
      {"UpdateContactAddress", true, [] {},
       [&] {
         // Here the trap is armed, so the conversion error that the two cases above see raised as
         // 241 comes back as result 0, with the same number at work in LastError.
         UpdateContactAddressArgs u{
             .ContLocRef = contactLink, .Address1 = u"PARTIAL", .Main = u"Y", .ValidTo = u"x"};
         return Num(a.UpdateContactAddress(u));
       },
       "0", "241: "},
      {"InsertIndividualAddress, location", true, [&] { Fail("INSERT", "location"); },
       [&] {
         InsertIndividualAddressArgs i{.individualRef = person, .Town = u"Ripon", .Main = u"Y"};
         return Num(a.InsertIndividualAddress(i));
       },
       "0", "(refused).<br>Source: vexlan256 SQLite<br>Step: 2 of 6"},
      {"InsertIndividualAddress, invoice address", true, [&] { Fail("UPDATE", "member"); },
       [&] {
         // With location inserts refused, the case above stops at step 2. Here they pass and the
         // member table's update stops the call at step 5, so there is a new location row to take
         // back.
         InsertIndividualAddressArgs i{
             .individualRef = person, .Town = u"Ripon", .Main = u"Y", .IsInvoiceAddress = true};
         return Num(a.InsertIndividualAddress(i));
       },
       "0", "<br>Step: 5 of 6"},
      {"InsertOrganisationAddress, link", false, [&] { Fail("INSERT", "organisation_loc"); },
       [&] {
         // The link row holds the location's ref, so the location is written first. Without the
         // undo, the refused link would leave a location that belongs to nobody.
         InsertOrganisationAddressArgs i{
             .organisationRef = organisation, .Town = u"Ripon", .Main = u"Y"};
         return Num(a.InsertOrganisationAddress(i));
       },
       "raised 547", "kept"},
      {"InsertContactAddress, link", false, [&] { Fail("INSERT", "contact_loc"); },
       [&] {
         InsertContactAddressArgs i{.contactRef = contact, .Town = u"Ripon", .Main = u"Y"};
         return Num(a.InsertContactAddress(i));
       },
       "raised 547", "kept"},
      {"CreateIndividualLinkAddress", false, [&] { Fail("INSERT", "individual_loc"); },
       [&] {
         // This member links an existing location, here the organisation's. Its refused insert
         // gives 0 with LastError untouched even though the trap is off, where the insert members
         // above raise 547.
         CreateIndividualLinkAddressArgs l{
             .individualRef = person, .LocationRef = orgLocation, .Main = u"Y"};
         return Num(a.CreateIndividualLinkAddress(l));
       },
       "0", "kept"},
      {"AddIndividual, member row", false, [&] { Fail("INSERT", "member"); },
       [&] {
         // The member row carries the new individual's ref, so the individual row already exists
         // when this insert is refused. The failure is raised, unlike a refused insert of the
         // individual itself, which gives 0.
         AddIndividualArgs p{.Surname = u"Birch"};
         return Num(a.AddIndividual(p));
       },
       "raised 547", "kept"},
      {"AddOrganisation, member row", false, [&] { Fail("INSERT", "member"); },
       [&] {
         AddOrganisationArgs o{.CompanyName = u"Birch Ltd"};
         return Num(a.AddOrganisation(o));
       },
       "raised 547", "kept"},
      {"AddContact", false, [&] { Fail("INSERT", "contact"); },
       [&] {
         AddContactArgs c{.organisationRef = organisation,
                          .individualRef = person,
                          .MainContact = u"Y",
                          .MainOrganisation = u"Y"};
         return Num(a.AddContact(c));
       },
       "0", "kept"},
      {"InsertTelephoneNumber", false, [&] { Fail("INSERT", "telephone"); },
       [&] {
         // The failure form of this member is the text "False", not a number and not a raised
         // error.
         InsertTelephoneNumberArgs t{
             .TeleType = voice, .individualRef = person, .Number = u"2", .Main = u"Y"};
         return U8(a.InsertTelephoneNumber(t));
       },
       "False", "kept"},
      {"UpdateTelephoneNumber", false,
       [&] {
         Exec("INSERT INTO telephone (individual_ref, type, number, main_number) VALUES (" +
              Num(person) + ", " + Num(voice) + ", '3', 'N')");
         // This must directly follow the insert, because LastId reports the latest row inserted on
         // the fixture's connection.
         spare = static_cast<std::int32_t>(LastId());
         Exec("UPDATE telephone SET main_number = 'Y' WHERE telephone_ref = " + Num(telephone));
         // Only a row whose new number is FAIL is refused. An update that clears the main mark of
         // the first telephone, whose number stays 1, gets through, so there is an earlier change
         // to undo.
         Fail("UPDATE", "telephone", "NEW.number = 'FAIL'");
       },
       [&] {
         UpdateTelephoneNumberArgs u{.TelephoneRef = spare,
                                     .TeleType = voice,
                                     .individualRef = person,
                                     .Number = u"FAIL",
                                     .Main = u"Y"};
         a.UpdateTelephoneNumber(u);
         // Reached only when nothing was raised, so a call that wrongly succeeds shows up as
         // "returned" against "raised 547".
         return std::string("returned");
       },
       "raised 547", "kept"},
      {"ChangeLocationOwner", true,
       [&] {
         // The right moves away from every link and then to this one, whose update fails.
         Exec("UPDATE individual_loc SET edit_link = 1 WHERE ind_loc_ref = " + Num(mainLink));
         // Created after the update above, which sets edit_link to 1 and would itself be refused.
         // Updates that clear the mark still pass.
         Fail("UPDATE", "individual_loc", "NEW.edit_link = 1");
       },
       [&] {
         // Local copies keep the fixture's refs intact for later cases, whatever the member writes
         // to its arguments.
         std::int32_t loc = location, link = mainLink;
         Text kind = u"individual";
         return std::string(a.ChangeLocationOwner(loc, link, kind) ? "True" : "False");
       },
       "False", "547: "},
      {"InvalidateLocation", false, [&] { Fail("UPDATE", "contact_loc"); },
       [&] {
         // One link of each kind is passed but only the contact_loc update is refused, so changes
         // already made to the individual and organisation links have to be reversed.
         std::int32_t ind = mainLink, org = orgLink, cont = contactLink;
         a.InvalidateLocation(ind, org, cont);
         return std::string("returned");
       },
       "raised 547", "kept"},
      {"AmmendLocation, replacement whose location cannot be inserted", true,
       [&] { Fail("INSERT", "location"); },
       [&] {
         AmmendLocationArgs m{.sfEntityType = u"individual",
                              .sfSysRef = person,
                              .sfEntLocRef = otherLink,
                              .sfTown = u"Selby",
                              .OverrideAction = 2};
         std::int32_t r = a.AmmendLocation(m);
         // The caller's variable must still name the old link, since the replacement was never
         // stored.
         EXPECT_EQ(m.sfEntLocRef, otherLink);
         return Num(r);
       },
       "0", "<br>Step: 8"},
      {"AmmendLocation, new address whose further owner cannot be linked", false,
       [&] { Fail("INSERT", "organisation_loc"); },
       [&] {
         // No sfEntLocRef is given, so this is a new address. It is to be linked to the person and
         // also to the organisation, and only the second link is refused: the location and the
         // person's link must go as well.
         AmmendLocationArgs m{.sfEntityType = u"individual",
                              .sfSysRef = person,
                              .sfTown = u"Selby",
                              .sfLinkToOrgRef = organisation};
         return Num(a.AmmendLocation(m));
       },
       "raised 547", "kept"},
      // The update member called by the amendment reports through the amendment.
      {"AmmendLocation, contact updated in place", true, [&] { Fail("UPDATE", "contact_loc"); },
       [&] {
         AmmendLocationArgs m{.sfEntityType = u"contact",
                              .sfSysRef = contact,
                              .sfEntLocRef = contactLink,
                              .sfTown = u"Selby",
                              .OverrideAction = 1};
         return Num(a.AmmendLocation(m));
       },
       "0", "<br>Step: 3"},
  };
  // The cases share one database and run in order. Rows that an arrange step adds stay for later
  // cases, but the members under test must add nothing. EXPECT is used so that a failing case
  // still reaches the clean-up at the end of the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ThreadSettings::Current().SysDebug = c.sysDebug;
    // Taken after arrange, so the rows it prepared count as the starting state and not as a change
    // made by the member.
    const std::string before = Snapshot();
    a.LastError = u"kept";
    EXPECT_EQ(Outcome(c.act), c.result);
    EXPECT_EQ(Snapshot(), before);
    // "kept" asks for an exact match with the text set before the call. Other values are looked
    // for anywhere in LastError.
    if (c.lastError == "kept")
      EXPECT_EQ(a.LastError, u"kept");
    else
      EXPECT_NE(U8(a.LastError).find(c.lastError), std::string::npos) << U8(a.LastError);
    ThreadSettings::Current().SysDebug = false;
    DropTriggers();
  }
}

// Another client holds the write lock past the busy timeout: the members give their
// result for nothing written, and with the trap armed LastError says why.
TEST_F(LateFailures, BusyDatabaseIsReported) {
  ThreadSettings& s = ThreadSettings::Current();
  // Shortens the library's wait for the lock. Nothing has to restore it, as SetUp builds the
  // connection string afresh for each test.
  s.ConnectionString += u";Timeout=100";
  // IMMEDIATE takes the write lock at once, without needing a write. The fixture's connection
  // plays the other client, and Snapshot still works because it reads through that same
  // connection.
  Exec("BEGIN IMMEDIATE");
  const std::string before = Snapshot();
  const Text lock = u"Description: Lock request time out period exceeded";
  s.SysDebug = true;
  InsertIndividualAddressArgs i{.individualRef = person, .Town = u"Ripon"};
  EXPECT_EQ(a.InsertIndividualAddress(i), 0);
  EXPECT_EQ(a.LastError.rfind(lock, 0), 0u) << U8(a.LastError);
  // The expected ending is 16 characters long, hence the 16.
  EXPECT_EQ(a.LastError.substr(a.LastError.size() - 16), u"<br>Step: 2 of 6");

  AmmendLocationArgs m{.sfEntityType = u"individual", .sfSysRef = person, .sfTown = u"Ripon"};
  // Cleared so that the message of the insert above cannot pass for this call's.
  a.LastError.clear();
  EXPECT_EQ(a.AmmendLocation(m), 0);
  EXPECT_EQ(a.LastError, lock +
                             u": the database is locked by another connection.<br>Source: "
                             u"vexlan256 SQLite<br>Step: 2");
  // With the trap off, the same call on the same arguments must raise the error instead of
  // returning 0.
  s.SysDebug = false;
  try {
    a.AmmendLocation(m);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 1222);
  }
  EXPECT_EQ(Snapshot(), before);
  Exec("ROLLBACK");
}

// A value holding a NUL is refused before anything is written, with a clear error: in
// the member's failure form where the trap is armed, raised otherwise.
TEST_F(LateFailures, NulInAValueIsRefused) {
  // Joined from pieces because a literal with the NUL inside would be cut at it when read as a C
  // string. The result has three characters, with the NUL in the middle.
  const Text nul = Text(u"a") + u'\0' + u"b";
  const std::string before = Snapshot();
  struct Case {
    const char* name;
    bool sysDebug;
    std::function<std::string()> act;
    std::string result;
    std::string lastError;
  };
  const std::string refused = "raised 5";
  const Case cases[] = {
      {"InsertIndividualAddress", true,
       [&] {
         InsertIndividualAddressArgs i{.individualRef = person, .Address1 = nul, .Town = u"X"};
         return Num(a.InsertIndividualAddress(i));
       },
       "0", "NUL character (U+0000)"},
      {"InsertContactAddress", false,
       [&] {
         InsertContactAddressArgs i{.contactRef = contact, .Address1 = nul};
         return Num(a.InsertContactAddress(i));
       },
       refused, "kept"},
      {"UpdateIndividualAddress", false,
       [&] {
         UpdateIndividualAddressArgs u{
             .LocationRef = location, .IndLocRef = mainLink, .Address1 = nul, .Town = u"X"};
         return Num(a.UpdateIndividualAddress(u));
       },
       refused, "kept"},
      {"AddIndividual", false,
       [&] {
         AddIndividualArgs p{.Surname = nul};
         return Num(a.AddIndividual(p));
       },
       refused, "kept"},
      {"InsertTelephoneNumber", false,
       [&] {
         // A refused insert gives "False" from this member, but a NUL is raised as an error, so
         // the two failures can be told apart.
         InsertTelephoneNumberArgs t{
             .TeleType = voice, .individualRef = person, .Number = nul, .Main = u"Y"};
         return U8(a.InsertTelephoneNumber(t));
       },
       refused, "kept"},
      {"AmmendLocation", true,
       [&] {
         // An in-place change of the first address, whose town is already York, so Address1 is the
         // only value that differs.
         AmmendLocationArgs m{.sfEntityType = u"individual",
                              .sfSysRef = person,
                              .sfEntLocRef = mainLink,
                              .sfAddress1 = nul,
                              .sfTown = u"York",
                              .OverrideAction = 1};
         return Num(a.AmmendLocation(m));
       },
       "0", "NUL character (U+0000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadSettings::Current().SysDebug = c.sysDebug;
    a.LastError = u"kept";
    EXPECT_EQ(Outcome(c.act), c.result);
    if (c.lastError == "kept")
      EXPECT_EQ(a.LastError, u"kept");
    else
      EXPECT_NE(U8(a.LastError).find(c.lastError), std::string::npos) << U8(a.LastError);
    ThreadSettings::Current().SysDebug = false;
  }
  // One comparison covers all the cases, since none of them prepares rows. If it fails, the cases
  // have to be run singly to find the one that wrote.
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace vexlan256::testing
