// The form builders on a fresh database with the sample site: lookup rows in the lists,
// captions and switches from their tables, stored numbers, the computed salutation.
#include "forms_db_fixture.hpp"

using namespace forms_test;

namespace {

// A switch dictionary that answers "globalShowLabel" (off) until its `failAt`-th read,
// which fails: a label lookup that breaks in the middle of a list.
class FailingConfig : public HostDictionary {
 public:
  explicit FailingConfig(int failAt) : failAt_(failAt) {}
  std::int32_t Count() const override { return 1; }
  bool Exists(const Text& key) const override { return key == u"globalShowLabel"; }
  Variant Item(const Text&) const override {
    if (++reads_ == failAt_) Raise(err::Library, u"settings unavailable", u"host");
    return Variant(u"False");
  }

 private:
  int failAt_;
  mutable int reads_ = 0;
};

class TelephoneFieldTest : public FormsDb {
 protected:
  std::int32_t Stored(const std::string& number) {
    return std::stoi(One("SELECT telephone_ref FROM telephone WHERE number = '" + number + "'"));
  }
};

// The number row of the two-input form; {D} the differentiator.
constexpr const char* kTwoInputs = R"(<table>
<tr>
   <td class="Text">{CAPTION}&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerYesNo" type="text" id="TelephoneStd{D}" name="TelephoneStd{D}" maxlength=10 size=40  value="{STD}"></td>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone{D}" name="Telephone{D}" maxlength=18 size=40  value="{NUMBER}"></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="TelephoneExt{D}" name="TelephoneExt{D}" maxlength=10 size=40  value="{EXT}"></td>
            </tr>
        </table>
   </td>
</tr>
)";

// A stored number with its type list from the lookup rows: the type offered is AddType,
// not the stored one; captions the table lacks fall back to their defaults.
TEST_F(TelephoneFieldTest, StoredNumberWithTypeList) {
  BuildTelephoneArgs t{.TelephoneRef = Stored("496 0456"),
                       .AddType = RefN("MOB"),
                       .sfEmailTypeList = RefList({"TEL", "MOB", "FAX"}),
                       .HTMLNameDifferentiator = u"_9"};
  Text expected = Fragment(kTwoInputs, {{"CAPTION", "Telephone:"},
                                        {"D", "_9"},
                                        {"STD", "0113"},
                                        {"NUMBER", "496 0456"},
                                        {"EXT", "21"}});
  expected += Fragment(R"(<tr>
<td class="Text" align=left>Default Number:&nbsp;&nbsp;</td>
 <td class="Text" align=left>
 <img src="../custom/tickbox_on.gif" border=0>
 <input type="hidden" id="main" name="main" value="Y">
 </td>
<tr>
   <td class="Text">Telephone Type&nbsp;&nbsp;   </td>
   <td class="Text"><select class="AnswerText" id="TelType" name="TelType">
	<option value="{FAX}">Fax</option>
	<option value="{MOB}" selected>Mobile</option>
	<option value="{TEL}">Telephone</option>
</select>   </td>
  </tr>
</tr>
</table>
)",
                       {{"FAX", Ref("FAX")}, {"MOB", Ref("MOB")}, {"TEL", Ref("TEL")}});
  Variant r = a.BuildTelephone(t);
  EXPECT_EQ(r.type(), VarType::String);
  EXPECT_EQ(r.text(), expected);
}

struct TelephoneCase {
  const char* name;
  const char* oneInputSetting;  // "globalTelNoDisp"
  const char* number;           // stored number, or "" for a new one
  bool isNew;
  const char* addType;  // lookup code of AddType ("" none)
  Text isMain;
  Text differentiator;
  bool turnOff;
  const char* expected;
};
// gtest prints a case by its name.
void PrintTo(const TelephoneCase& c, std::ostream* os) { *os << c.name; }

class TelephoneCaseTest : public TelephoneFieldTest,
                          public ::testing::WithParamInterface<TelephoneCase> {};

TEST_P(TelephoneCaseTest, Fragment) {
  const TelephoneCase& c = GetParam();
  // A fax type whose code is in small letters, and a stored fax number without a
  // dialling code; the table's fax caption is removed, so the defaults show.
  Exec(
      "INSERT INTO lookup (lookup_type_ref, lookup_code, lookup_full_desc) SELECT "
      "lookup_type_ref, 'faxh', 'Home fax' FROM lookup_type WHERE lookup_type_code = 'TELT'");
  Exec(
      "INSERT INTO telephone (individual_ref, type, std_code, number, extension, main_number) "
      "SELECT 1, lookup_ref, NULL, '777 1234', '5', 'N' FROM lookup WHERE lookup_code = 'faxh'");
  Exec("DELETE FROM web_text WHERE web_text_label = 'Fax'");
  Setting("globalTelNoDisp", c.oneInputSetting);
  BuildTelephoneArgs t{.TelephoneRef = c.isNew ? 0 : Stored(c.number),
                       .IsNew = c.isNew,
                       .AddType = *c.addType ? RefN(c.addType) : 0,
                       .IsMain = c.isMain,
                       .sfEmailTypeList = RefList({"TEL", "MOB"}),
                       .HTMLNameDifferentiator = c.differentiator,
                       .mainTurnOffTickBoxOption = c.turnOff};
  EXPECT_EQ(a.BuildTelephone(t).text(),
            Fragment(c.expected, {{"MOB", Ref("MOB")}, {"TEL", Ref("TEL")}}));
}

INSTANTIATE_TEST_SUITE_P(
    TelephoneField, TelephoneCaseTest,
    ::testing::Values(
        // Stored fax (code in small letters), one input without a leading blank, the
        // default caption; the hidden fields carry the differentiator.
        TelephoneCase{"StoredFaxOneInputTurnedOff", "0", "777 1234", false, "", u"", u"_2", true,
                      R"(<table>
<tr>
   <td class="Text">Fax:&nbsp;&nbsp;   </td>
   <td class="Text">        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone_2" name="Telephone_2" maxlength=18 size=40  value="777 1234"></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="TelephoneExt_2" name="TelephoneExt_2" maxlength=10 size=40  value="5"></td>
            </tr>
        </table>   </td>
</tr>
<input type="hidden" id="main_2" name="main_2" value="Y">
<input type="hidden" id="TelType_2" name="TelType_2" value="0"> 
</table>
)"},
        // The same number in the two-input form: the fax's two-input default caption;
        // its stored flag "N" gives the unticked box; no type chosen, so no list.
        TelephoneCase{"StoredFaxTwoInputs", "1", "777 1234", false, "", u"", u"_2", false,
                      R"(<table>
<tr>
   <td class="Text">Fax STD/Number:&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerYesNo" type="text" id="TelephoneStd_2" name="TelephoneStd_2" maxlength=10 size=40  value=""></td>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone_2" name="Telephone_2" maxlength=18 size=40  value="777 1234"></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="TelephoneExt_2" name="TelephoneExt_2" maxlength=10 size=40  value="5"></td>
            </tr>
        </table>
   </td>
</tr>
<tr>
<td class="Text" align=left>Default Number:&nbsp;&nbsp;</td>
 <td class="Text" align=left>
 <input type="checkbox" id="main" name="main" value="Y">
 </td>
<input type="hidden" id="TelType" name="TelType" value="0"> 
</tr>
</table>
)"},
        // A new main number ("y" in small letters): empty inputs, the fixed tick, the
        // table's telephone caption, the type list without the differentiator.
        TelephoneCase{"NewMainNumber", "0", "", true, "TEL", u"y", u"_3", false,
                      R"(<table>
<tr>
   <td class="Text">Telephone:&nbsp;&nbsp;   </td>
   <td class="Text">        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone_3" name="Telephone_3" maxlength=18 size=40  value=""></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="TelephoneExt_3" name="TelephoneExt_3" maxlength=10 size=40  value=""></td>
            </tr>
        </table>   </td>
</tr>
<tr>
<td class="Text" align=left>Default Number:&nbsp;&nbsp;</td>
 <td class="Text" align=left>
 <img src="../custom/tickbox_on.gif" border=0>
 <input type="hidden" id="main" name="main" value="Y">
 </td>
<tr>
   <td class="Text">Telephone Type&nbsp;&nbsp;   </td>
   <td class="Text"><select class="AnswerText" id="TelType" name="TelType">
	<option value="{MOB}">Mobile</option>
	<option value="{TEL}" selected>Telephone</option>
</select>   </td>
  </tr>
</tr>
</table>
)"}),
    [](const auto& test) { return std::string(test.param.name); });

// A reference that finds no telephone record ends the call, trap or not; a new number
// whose type finds no lookup row counts as a telephone.
TEST_F(TelephoneFieldTest, NoStoredRecordFailsAndUnknownTypeIsTelephone) {
  for (bool debug : {false, true}) {
    ThreadSettings::Current().SysDebug = debug;
    BuildTelephoneArgs t{.TelephoneRef = 999999};
    EXPECT_THROW(a.BuildTelephone(t), Error) << debug;
  }
  Exec("DELETE FROM web_text WHERE web_text_label IN ('Fax', 'Telephone')");
  BuildTelephoneArgs t{.IsNew = true, .AddType = 999999};
  Text r = a.BuildTelephone(t).text();
  EXPECT_NE(r.find(u"<td class=\"Text\">Tel STD/Number:&nbsp;&nbsp;   </td>"), Text::npos)
      << ToUtf8(r);
}

// Names given by the caller reach id and name attributes encoded: a quote cannot end
// the attribute, and an ordinary name is written as it is.
TEST_F(TelephoneFieldTest, NamesInAttributesAreEncoded) {
  const Text hostile = u"\"><img src=x onerror=alert(1)>";
  const Text encoded = u"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;";
  AddressDropDownListArgs l{.AddressTypes = RefList({"TEL"}), .SelectID = hostile};
  Text list = a.AddressDropDownList(l).ToTextOrEmpty();
  EXPECT_EQ(
      list.rfind(u"<select class=\"AnswerText\" id=\"" + encoded + u"\" name=\"" + encoded + u"\">",
                 0),
      0u)
      << ToUtf8(list);
  l.SelectID = u"Type_2-b";
  EXPECT_EQ(a.AddressDropDownList(l).ToTextOrEmpty().rfind(
                u"<select class=\"AnswerText\" id=\"Type_2-b\" name=\"Type_2-b\">", 0),
            0u);

  BuildTelephoneArgs t{.IsNew = true,
                       .AddType = RefN("TEL"),
                       .HTMLNameDifferentiator = hostile,
                       .mainTurnOffTickBoxOption = true};
  Text field = a.BuildTelephone(t).text();
  EXPECT_EQ(field.find(u"<img"), Text::npos) << ToUtf8(field);
  for (const char16_t* name : {u"Telephone", u"TelephoneExt", u"main", u"TelType"})
    EXPECT_NE(field.find(u"id=\"" + Text(name) + encoded + u"\" name=\"" + Text(name) + encoded),
              Text::npos)
        << ToUtf8(name);
}

class TypeListTest : public FormsDb {};

struct ListCase {
  const char* name;
  std::initializer_list<const char*> codes;
  const char* selected;  // code of DefaultID
  bool containsBoolean;
  Text containsLookupType;
  std::initializer_list<std::pair<const char*, const char*>> options;  // code, shown text
};

// Rows in description order, the filter under the database's matching rules, the
// "Lookup" label in place of the stored description, the default selected.
TEST_F(TypeListTest, OptionsFromTheLookupRows) {
  const ListCase cases[] = {
      {"address types",
       {"WORK", "HOME", "INV"},
       "WORK",
       false,
       u"",
       {{"HOME", "Home"}, {"INV", "Invoice"}, {"WORK", "Work"}}},
      {"e-mail without web addresses",
       {"EML", "EMLW", "WWW", "WWWB"},
       "EML",
       false,
       u"WWW",
       {{"EML", "E-mail"}, {"EMLW", "Work e-mail"}}},
      {"web addresses only",
       {"EML", "EMLW", "WWW", "WWWB"},
       "EML",
       true,
       u"WWW",
       {{"WWWB", "Blog"}, {"WWW", "Web site"}}},
      {"prefix matched in small letters",
       {"EML", "WWW"},
       "WWW",
       true,
       u"www",
       {{"WWW", "Web site"}}},
      {"country label, default not offered",
       {"IE", "UK"},
       "FR",
       false,
       u"",
       {{"IE", "Ireland"}, {"UK", "United Kingdom (UK)"}}},
  };
  for (const ListCase& c : cases) {
    AddressDropDownListArgs l{.AddressTypes = RefList(c.codes),
                              .DefaultID = RefN(c.selected),
                              .SelectID = u"Pick",
                              .ContainsBoolean = c.containsBoolean,
                              .ContainsLookupType = c.containsLookupType};
    std::string expected = "<select class=\"AnswerText\" id=\"Pick\" name=\"Pick\">\n";
    for (const auto& [code, shown] : c.options)
      expected += "\t<option value=\"" + Ref(code) + "\"" +
                  (std::string(code) == c.selected ? " selected" : "") + ">" + shown +
                  "</option>\n";
    expected += "</select>";
    Variant r = a.AddressDropDownList(l);
    EXPECT_EQ(r.type(), VarType::String) << c.name;
    EXPECT_EQ(r.ToTextOrEmpty(), Fragment(expected, {})) << c.name;
  }
  // No matching row: no value at all, not an empty select.
  AddressDropDownListArgs none{.AddressTypes = u"999998, 999999", .DefaultID = 1};
  EXPECT_TRUE(a.AddressDropDownList(none).IsEmpty());
  AddressDropDownListArgs filtered{
      .AddressTypes = RefList({"WWW"}), .ContainsBoolean = false, .ContainsLookupType = u"WWW"};
  EXPECT_TRUE(a.AddressDropDownList(filtered).IsEmpty());
}

// The success trace, and a failure in the middle of the rows: with the trap the part
// built so far comes back and LastError holds the list form; without it the failure
// reaches the caller.
TEST_F(TypeListTest, TraceAndTrappedFailure) {
  ThreadSettings& s = ThreadSettings::Current();
  const Text query =
      u"Query:SELECT lookup_ref, lookup_full_desc FROM lookup WHERE lookup_ref IN (" +
      RefList({"HOME", "WORK"}) +
      u")  AND NOT  lookup_code LIKE 'W''X%' ORDER BY lookup_full_desc<br>Contains:<br>Contains "
      u"Bool:";
  AddressDropDownListArgs l{.AddressTypes = RefList({"HOME", "WORK"}),
                            .DefaultID = RefN("HOME"),
                            .ContainsLookupType = u"W'X"};
  s.SysDebug = true;
  Variant r = a.AddressDropDownList(l);
  EXPECT_EQ(a.LastError, query);
  EXPECT_NE(r.ToTextOrEmpty().find(u"Work</option>"), Text::npos);

  // The second row's label lookup fails (each GetWebText reads the switch once).
  s.WebConfigDictionary = std::make_shared<FailingConfig>(2);
  a.LastError.clear();
  r = a.AddressDropDownList(l);
  EXPECT_EQ(r.ToTextOrEmpty(), Fragment(R"(<select class="AnswerText" id="LocType" name="LocType">
	<option value="{HOME}" selected>Home</option>
)",
                                        {{"HOME", Ref("HOME")}}));
  EXPECT_EQ(a.LastError, Text(u"-2147220992: settings unavailable\r\n") + query);

  s.SysDebug = false;
  s.WebConfigDictionary = std::make_shared<FailingConfig>(2);
  a.LastError = u"kept";
  EXPECT_THROW(a.AddressDropDownList(l), Error);
  EXPECT_EQ(a.LastError, u"kept");

  // A statement that fails before the first row: nothing built, no value.
  s.SysDebug = true;
  s.WebConfigDictionary.reset();
  Exec("ALTER TABLE lookup RENAME TO lookup_gone");
  EXPECT_TRUE(a.AddressDropDownList(l).IsEmpty());
  EXPECT_NE(a.LastError.find(u"\r\n" + query), Text::npos) << ToUtf8(a.LastError);
}

class AddressCountryTest : public FormsDb {};

// The country row from the lookup rows (expired countries left out, the "Lookup" label
// shown), captions from the label table, and the "UK" default written back.
TEST_F(AddressCountryTest, CountryListWithTheUkDefault) {
  BuildAddressArgs b{
      .detailsbitwise = 64 | 1024, .mandatorybitwise = 0, .sfTown = u"Leeds", .sfShowMain = false};
  Text r = a.BuildAddress(b).text();
  EXPECT_EQ(b.sfCountryRef, FromUtf8(Ref("UK")));
  Text row = Fragment(R"(<tr>
   <td class="Text">&nbsp;   </td>
   <td class="Text">Country:&nbsp;&nbsp;   </td>
   <td class="Text">     <select name="Cref" id="Cref" class="AnswerText"><option value="-1">[Not Specified]</option><option value="{FR}">France</option>
<option value="{DE}">Germany</option>
<option value="{IE}">Ireland</option>
<option value="{UK}" selected>United Kingdom (UK)</option>
<option value="{US}">United States</option>
     </select>   </td>
  </tr>
<input type="hidden" id="LocType" name="LocType" value="0"> 
)",
                      {{"FR", Ref("FR")},
                       {"DE", Ref("DE")},
                       {"IE", Ref("IE")},
                       {"UK", Ref("UK")},
                       {"US", Ref("US")}});
  EXPECT_NE(r.find(Fragment(R"(   <td class="Text">Town:&nbsp;&nbsp;   </td>
)",
                            {})),
            Text::npos);
  EXPECT_NE(r.find(row), Text::npos) << ToUtf8(r);
  EXPECT_NE(r.find(u"value=\"Add1,Address:|\">"), Text::npos);
}

// Mandatory: no "[Not Specified]", the entry in the validation list, the caller's
// reference kept; without a "UK" country nothing is selected; without current
// countries there is no row.
TEST_F(AddressCountryTest, MandatoryGivenAndMissingCountries) {
  BuildAddressArgs b{.detailsbitwise = 1024,
                     .mandatorybitwise = 1024,
                     .sfCountryRef = FromUtf8(Ref("IE")),
                     .sfShowMain = false};
  Text r = a.BuildAddress(b).text();
  EXPECT_EQ(b.sfCountryRef, FromUtf8(Ref("IE")));
  EXPECT_NE(r.find(Fragment(R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Country:&nbsp;&nbsp;   </td>
   <td class="Text">     <select name="Cref" id="Cref" class="AnswerText"><option value="{FR}">France</option>
)",
                            {{"FR", Ref("FR")}})),
            Text::npos)
      << ToUtf8(r);
  EXPECT_NE(r.find(FromUtf8("<option value=\"" + Ref("IE") + "\" selected>Ireland</option>")),
            Text::npos);
  EXPECT_NE(r.find(u"value=\"Add1,Address:|Cref,Country:|\">"), Text::npos);

  Exec("UPDATE lookup SET lookup_code = 'GB' WHERE lookup_code = 'UK'");
  b.sfCountryRef.clear();
  b.mandatorybitwise = 0;
  r = a.BuildAddress(b).text();
  EXPECT_EQ(r.find(u" selected"), Text::npos);
  EXPECT_NE(r.find(u"United Kingdom (UK)</option>"), Text::npos);

  Exec(
      "UPDATE lookup SET valid_to = '2001-01-01' WHERE lookup_type_ref = (SELECT "
      "lookup_type_ref FROM lookup_type WHERE lookup_type_code = 'CTRY')");
  r = a.BuildAddress(b).text();
  EXPECT_EQ(r.find(u"Cref"), Text::npos);
}

// The type rows of the person, company and quick details forms with their lists.
class FormTypeRowsTest : public FormsDb {
 protected:
  // A type row (or the company's, with its mark span) around a select of `options`.
  Text TypeRow(const std::string& marker, const std::string& caption, const std::string& name,
               std::initializer_list<std::pair<const char*, const char*>> options,
               const char* selected) {
    std::string s = "<tr>\n   <td class=\"Text\">" + marker + "   </td>\n   <td class=\"Text\">" +
                    caption + "&nbsp;&nbsp;   </td>\n   <td class=\"Text\"><select " +
                    "class=\"AnswerText\" id=\"" + name + "\" name=\"" + name + "\">\n";
    for (const auto& [code, shown] : options)
      s += "\t<option value=\"" + Ref(code) + "\"" +
           (std::string(code) == selected ? " selected" : "") + ">" + shown + "</option>\n";
    return Fragment(s + "</select>   </td>\n  </tr>\n", {});
  }
};

TEST_F(FormTypeRowsTest, PersonForm) {
  BuildUserArgs u{.detailsbitwise = 16 | 32,
                  .mandatorybitwise = 0,
                  .IsUpdate = false,
                  .sfSurname = u"Lee",
                  .sfEmailType = RefN("EMLW"),
                  .sfEmailTypeList = RefList({"EML", "EMLW", "WWW", "WWWB"}),
                  .sfTelephoneType = RefN("MOB"),
                  .sfTelephoneTypeList = RefList({"TEL", "MOB"}),
                  .sfFaxType = RefN("FAX"),
                  .sfFaxTypeList = RefList({"FAX", "FAXW"})};
  Text r = a.BuildUser(u).text();
  // The e-mail type leaves out the web addresses; the captions the table lacks show
  // their defaults.
  EXPECT_NE(r.find(TypeRow("   *", "E-mail type:", "EmailType",
                           {{"EML", "E-mail"}, {"EMLW", "Work e-mail"}}, "EMLW")),
            Text::npos)
      << ToUtf8(r);
  EXPECT_NE(r.find(TypeRow("         *", "Telephone Type", "TelephoneType",
                           {{"MOB", "Mobile"}, {"TEL", "Telephone"}}, "MOB")),
            Text::npos);
  EXPECT_NE(r.find(TypeRow("         *", "Fax Type", "FaxType",
                           {{"FAX", "Fax"}, {"FAXW", "Work fax"}}, "FAX")),
            Text::npos);
}

TEST_F(FormTypeRowsTest, CompanyForm) {
  BuildCompanyArgs c{.detailsbitwise = 16 | 2 | 2048,
                     .mandatorybitwise = 0,
                     .IsUpdate = false,
                     .sfEmailType = RefN("WWW"),
                     .sfEmailTypeList = RefList({"EML", "WWW"}),
                     .sfTelephoneType = RefN("TEL"),
                     .sfTelephoneTypeList = RefList({"TEL"}),
                     .sfOrgTypeList = RefList({"LTD", "CHAR"}),
                     .sfOrgTypeRef = RefN("CHAR"),
                     .sfOrgStsList = RefList({"ACT", "LAP"}),
                     .sfOrgStsRef = RefN("LAP")};
  Text r = a.BuildCompany(c).text();
  // No lookup-type filter here: the web address is offered.
  EXPECT_NE(r.find(TypeRow("         <span id=\"emailtype_mandatory\"></span>", "E-mail type:",
                           "EmailType", {{"EML", "E-mail"}, {"WWW", "Web site"}}, "WWW")),
            Text::npos)
      << ToUtf8(r);
  EXPECT_NE(r.find(TypeRow("         <span id=\"telephonetype_mandatory\"></span>",
                           "Telephone Type", "TelephoneType", {{"TEL", "Telephone"}}, "TEL")),
            Text::npos);
  // Type and status lists sit in their rows without a line break after them.
  EXPECT_NE(r.find(Fragment(R"(    <td class="Text">
<select class="AnswerText" id="OrgType" name="OrgType">
	<option value="{CHAR}" selected>Charity</option>
	<option value="{LTD}">Limited company</option>
</select>    </td>
</tr>
)",
                            {{"CHAR", Ref("CHAR")}, {"LTD", Ref("LTD")}})),
            Text::npos);
  EXPECT_NE(r.find(FromUtf8("<option value=\"" + Ref("LAP") + "\" selected>Lapsed</option>")),
            Text::npos);
}

TEST_F(FormTypeRowsTest, QuickDetailsForm) {
  BuildGrabDetailsArgs g{.detailsbitwise = 128 | 16,
                         .emptybitwise = 0,
                         .sfEmailType = RefN("EML"),
                         .sfEmailTypeList = RefList({"EML", "WWWB"}),
                         .sfTelephoneType = RefN("TEL"),
                         .sfTelephoneTypeList = RefList({"TEL", "MOB"})};
  Text r = a.BuildGrabDetails(g).text();
  EXPECT_NE(r.find(TypeRow("   *", "E-mail type:", "EmailType", {{"EML", "E-mail"}}, "EML")),
            Text::npos)
      << ToUtf8(r);
  EXPECT_NE(r.find(TypeRow("         *", "Telephone Type", "TelephoneType",
                           {{"MOB", "Mobile"}, {"TEL", "Telephone"}}, "TEL")),
            Text::npos);
}

// The e-mail field's two-column type row passes its own filter on.
TEST_F(FormTypeRowsTest, EmailField) {
  BuildEmailArgs e{.sfEmail = u"x@y.zz",
                   .sfEmailType = RefN("WWW"),
                   .sfEmailTypeList = RefList({"EML", "WWW", "WWWB"}),
                   .NoMain = true,
                   .sfContainsBoolean = true,
                   .sfContainsLookupType = u"WWW"};
  Text r = a.BuildEmail(e);
  EXPECT_EQ(r.substr(r.find(u"</tr>\r\n") + 7),
            Fragment(R"(<tr>
   <td class="Text">E-mail type:&nbsp;&nbsp;   </td>
   <td class="Text"><select class="AnswerText" id="EmailType" name="EmailType">
	<option value="{WWWB}">Blog</option>
	<option value="{WWW}" selected>Web site</option>
</select>   </td>
  </tr>
 <input type="hidden" id="main" name="main" value="N">
)",
                     {{"WWWB", Ref("WWWB")}, {"WWW", Ref("WWW")}}));
}

class PersonFormDbTest : public FormsDb {};

// Captions from the table for the text id in use, "[/BLANK]" for none, the default for
// a label the table lacks.
TEST_F(PersonFormDbTest, CaptionsFromTheLabelTable) {
  WebText("General", "Title", "Your <b>title</b>:");
  WebText("General", "DOB", "[/BLANK]");
  Exec("DELETE FROM web_text WHERE web_text_label = 'Forename'");
  BuildUserArgs u{
      .detailsbitwise = 2 | 4 | 64, .mandatorybitwise = 0, .IsUpdate = true, .sfSurname = u"Lee"};
  Text r = a.BuildUser(u).text();
  for (const char16_t* caption :
       {u"<td class=\"Text\">Your <b>title</b>:&nbsp;&nbsp;   </td>",
        u"<td class=\"Text\">Forename(s):&nbsp;&nbsp;   </td>",
        u"<td class=\"Text\">Surname:&nbsp;&nbsp;   </td>",
        u"<td class=\"Text\">&nbsp;&nbsp;   </td>",
        u"<td class=\"Text\">E-mail:&nbsp;&nbsp;   </td>", u"(dd-mmm-yyyy)"})
    EXPECT_NE(r.find(caption), Text::npos) << ToUtf8(caption) << "\n" << ToUtf8(r);

  ThreadSettings::Current().TextID = 2;
  r = a.BuildUser(u).text();
  EXPECT_NE(r.find(u"<td class=\"Text\">Nom :&nbsp;&nbsp;   </td>"), Text::npos);
  EXPECT_NE(r.find(u"<td class=\"Text\">Courriel :&nbsp;&nbsp;   </td>"), Text::npos);
  EXPECT_NE(r.find(u"<td class=\"Text\">Title:&nbsp;&nbsp;   </td>"), Text::npos);
}

// The salutation from the site's template with the real initials, shown and written
// back with its apostrophes doubled; one given by the caller is kept as it is.
TEST_F(PersonFormDbTest, SalutationFromTheTemplate) {
  Exec(
      "UPDATE app_profile SET value = 'Dear <Title> <Initials> <Surname> <Honours>' WHERE "
      "section = 'LabelName' AND entry = 'Salutation'");
  BuildUserArgs u{.detailsbitwise = 0,
                  .mandatorybitwise = 0,
                  .IsUpdate = true,
                  .sfTitle = u"Mr",
                  .sfForename = u"sean patrick",
                  .sfSurname = u"O'Neil",
                  .sHonours = u"OBE",
                  .iAlternateViewBitwise = 1024};
  Text r = a.BuildUser(u).text();
  EXPECT_EQ(u.sSalutation, u"Dear Mr S P O''Neil OBE");
  EXPECT_NE(r.find(u"id=\"Salutation\" name=\"Salutation\" maxlength=40 size=40 value=\"Dear Mr "
                   u"S P O''Neil OBE\">   </td>"),
            Text::npos)
      << ToUtf8(r);

  u.sSalutation = u"Dear Sean & 'Pat'";
  r = a.BuildUser(u).text();
  EXPECT_EQ(u.sSalutation, u"Dear Sean & 'Pat'");
  EXPECT_NE(r.find(u"value=\"Dear Sean &amp; 'Pat'\">"), Text::npos);
}

}  // namespace
