// Telephone numbers: one main number per owner and kind (fax or voice), the
// leave-alone markers of an update, and the insert's text results.
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

class Telephones : public RecordsDb {
 protected:
  void SetUp() override {
    RecordsDb::SetUp();
    voice = LookupRow("TELT", "HOME", "Home");
    mobile = LookupRow("TELT", "MOB", "Mobile");
    fax = LookupRow("TELT", "FAX", "Fax");
    AddIndividualArgs p{.Surname = u"Ash"};
    person = a.AddIndividual(p);
  }
  std::string Add(std::int32_t type, const char16_t* main, const char16_t* number = u"123") {
    InsertTelephoneNumberArgs t{
        .TeleType = type, .individualRef = person, .Number = number, .Main = main};
    return U8(a.InsertTelephoneNumber(t));
  }
  std::string MainOf(const std::string& ref) {
    return One("SELECT main_number FROM telephone WHERE telephone_ref = " + ref);
  }
  std::int32_t voice = 0, mobile = 0, fax = 0, person = 0;
};

TEST_F(Telephones, MainNumbersPerKind) {
  std::string home = Add(voice, u"Y"), faxNo = Add(fax, u"Y");
  std::string mob = Add(mobile, u"y");  // clears the other voice line only
  EXPECT_EQ(MainOf(home), "N");
  EXPECT_EQ(MainOf(faxNo), "Y");
  EXPECT_EQ(MainOf(mob), "Y");
  std::string fax2 = Add(fax, u"Y");  // and a fax the other fax only
  EXPECT_EQ(MainOf(faxNo), "N");
  EXPECT_EQ(MainOf(mob), "Y");
  EXPECT_EQ(MainOf(fax2), "Y");
}

TEST_F(Telephones, InsertResultsAndValues) {
  EXPECT_EQ(MainOf(Add(voice, u"")), "NULL");
  EXPECT_EQ(MainOf(Add(voice, u"n")), "N");

  InsertTelephoneNumberArgs omitted{.TeleType = voice, .individualRef = person};
  EXPECT_EQ(a.InsertTelephoneNumber(omitted), u"-1");
  EXPECT_EQ(Count("telephone"), 2);

  InsertTelephoneNumberArgs t{.TeleType = voice,
                              .individualRef = person,
                              .STD = u" 0113 ",
                              .Number = u"  496 0000 ",
                              .Extension = u"12'3",
                              .ValidFrom = u"GetDate()"};
  std::string ref = U8(a.InsertTelephoneNumber(t));
  EXPECT_EQ(Rows("SELECT std_code, number, extension, organisation_ref, Contact_Ref, valid_from IS "
                 "NOT NULL FROM telephone WHERE telephone_ref = " +
                 ref)[0],
            (std::vector<std::string>{"0113", "496 0000", "12'3", "NULL", "NULL", "1"}));

  FailInserts("telephone");
  EXPECT_EQ(Add(voice, u""), "False");
}

TEST_F(Telephones, UpdateLeavesMarkedColumnsAlone) {
  AddOrganisationArgs o{.CompanyName = u"Acme"};
  std::int32_t org = a.AddOrganisation(o);
  InsertTelephoneNumberArgs t{.TeleType = voice,
                              .individualRef = person,
                              .organisationRef = org,
                              .STD = u"0113",
                              .Number = u"1",
                              .Extension = u"9",
                              .Main = u"N"};
  std::int32_t ref = std::stoi(U8(a.InsertTelephoneNumber(t)));

  UpdateTelephoneNumberArgs u{.TelephoneRef = ref,
                              .TeleType = -1,
                              .individualRef = -1,
                              .organisationRef = -1,
                              .STD = u"Blank",
                              .Number = u" 2 ",
                              .Extension = u"",
                              .Main = u"Blank",
                              .Comments = u"x"};
  a.UpdateTelephoneNumber(u);
  EXPECT_EQ(Rows("SELECT individual_ref, organisation_ref, type, std_code, number, extension, "
                 "main_number, comments FROM telephone")[0],
            (std::vector<std::string>{std::to_string(person), std::to_string(org),
                                      std::to_string(voice), "0113", "2", "NULL", "N", "x"}));

  // An omitted organisation reference sets the column to null.
  UpdateTelephoneNumberArgs v{.TelephoneRef = ref,
                              .TeleType = -1,
                              .individualRef = -1,
                              .STD = u"Blank",
                              .Number = u"Blank",
                              .Extension = u"Blank",
                              .Comments = u"Blank"};
  a.UpdateTelephoneNumber(v);
  EXPECT_EQ(One("SELECT organisation_ref FROM telephone"), "NULL");
  EXPECT_EQ(a.LastSql,
            u"UPDATE telephone SET  organisation_ref = Null WHERE telephone_ref = " + ToText(ref));
}

}  // namespace
}  // namespace vexlan256::testing
