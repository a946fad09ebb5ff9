// The address form, compared whole against the fragments existing pages parse.
#include "forms_fixture.hpp"

using namespace forms_test;

namespace {

constexpr std::string_view kClosingFields =
    R"(<input type="hidden" id="EntityType" name="EntityType" value="I"> 
<input type="hidden" id="SysRef" name="SysRef" value="12"> 
<input type="hidden" id="LocRef" name="LocRef" value="34"> 
)";

class AddressFormTest : public FormsTest {};

// Nothing asked for: the carriers of the hidden rows, line 1, and the closing fields.
TEST_F(AddressFormTest, NothingShown) {
  BuildAddressArgs a{.detailsbitwise = 0,
                     .mandatorybitwise = 0,
                     .sfDisplayName = u"Home",
                     .sfAdd2 = u"a\"b",
                     .sfShowMain = false};
  Variant r = forms::BuildAddress(object, a);
  EXPECT_EQ(r.type(), VarType::String);
  EXPECT_EQ(
      r.text(),
      Html(
          R"(<input type="hidden" id="DisplayName" name="DisplayName" value="Home"><input type="hidden" id="Differentiator" name="Differentiator" value=""><tr>
   <td class="Text">*</td>
   <td class="Text">Address:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Add1" name="Add1" maxlength=40 size=40 value="">   </td>
  </tr>
<input type="hidden" id="Add2" name="Add2" value="a&quot;b"><input type="hidden" id="Add3" name="Add3" value=""><input type="hidden" id="LocType" name="LocType" value="0"> 
     <input type="hidden" id="main_loc" name="main_loc" value="Y">
<input type="hidden" id="EntityType" name="EntityType" value=""> 
<input type="hidden" id="SysRef" name="SysRef" value="0"> 
<input type="hidden" id="LocRef" name="LocRef" value="0"> 
<input type="hidden" id="AddValidate" name="AddValidate" value="Add1,Address:|"> 
)"));
}

// Every text row shown and mandatory: markers, the validation list in row order, the
// postcode's odd id and length, the read-only display name, encoded values.
TEST_F(AddressFormTest, EveryRowMandatory) {
  BuildAddressArgs a{.detailsbitwise = 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 2048,
                     .mandatorybitwise = 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 2048,
                     .sfDisplayName = u"A \"b\" <c> & d",
                     .sfDifferentiator = u"Dept",
                     .sfAdd1 = u"1 High St",
                     .sfAdd2 = u"Flat 2",
                     .sfTown = u"Leeds",
                     .sfCounty = u"W Yorks",
                     .sfPostcode = u"LS1 1AA",
                     .sfCountry = u"UK",
                     .sfMain = u"y",
                     .sfEntityType = u"I",
                     .sfSysRef = 12,
                     .sfLocRef = 34,
                     .sfComments = u"one\ntwo </textarea>"};
  Text expected = Html(R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Display Name:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="DisplayName" name="DisplayName" maxlength=40 size=40 value="A &quot;b&quot; &lt;c&gt; &amp; d" ReadOnly>   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">Differentiator:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Differentiator" name="Differentiator" maxlength=40 size=40 value="Dept">   </td>
  </tr>
<tr>
   <td class="Text">*</td>
   <td class="Text">Address:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Add1" name="Add1" maxlength=40 size=40 value="1 High St">   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Add2" name="Add2" maxlength=40 size=40 value="Flat 2">   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Add3" name="Add3" maxlength=40 size=40 value="">   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">Town&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Town" name="Town" maxlength=40 size=40 value="Leeds">   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">County&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="County" name="County" maxlength=40 size=40 value="W Yorks">   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">PostCode&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerMoney" type="text" id="PostCode" name="Postcode" maxlength=15 size=40 value="LS1 1AA">   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">Country&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Country" name="Country" maxlength=40 size=40 value="UK">   </td>
  </tr>
<input type="hidden" id="LocType" name="LocType" value="0"> 
<tr>
   <td class="Text">            </td>
   <td class="Text">Main Location:&nbsp;&nbsp;   </td>
   <td class="Text">     <img src="../custom/tickbox_on.gif" border=0>
     <input type="hidden" id="main_loc" name="main_loc" value="Y">
   </td>
  </tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text" valign="top">Comments:&nbsp;&nbsp;   </td>
   <td class="Text">
       <textarea rows="4" class="AnswerText" id="Comm" name="Comm">one&#10;two &lt;/textarea&gt;</textarea>
   </td>
</tr>
)");
  expected += Html(kClosingFields);
  expected += Html(
      R"(<input type="hidden" id="AddValidate" name="AddValidate" value="DisplayName,Display Name:|Differentiator,Differentiator:|Add1,Address:|Add2,|Add3,|Town,Town|County,County|Postcode,PostCode|Country,Country|Comm,Comments:|"> 
)");
  EXPECT_EQ(forms::BuildAddress(object, a).text(), expected);
}

struct RowCase {
  const char* name;
  std::int16_t details, mandatory;
  Text readOnlySetting;
  std::string_view expectedRows;
  std::string_view expectedValidation;
};
// gtest prints a case by its name.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class AddressRowTest : public AddressFormTest, public ::testing::WithParamInterface<RowCase> {};

// Shown-but-optional rows, a mandatory bit without its row, and the read-only switch.
TEST_P(AddressRowTest, Rows) {
  const RowCase& c = GetParam();
  Config(u"globalDisplayAsReadOnly", Variant(c.readOnlySetting));
  Label(u"DisplayName", u"Name for the <b>list</b>");  // the entry's own caption label
  BuildAddressArgs a{.detailsbitwise = c.details,
                     .mandatorybitwise = c.mandatory,
                     .sfDisplayName = u"Home",
                     .sfMain = u"N",
                     .sfEntityType = u"I",
                     .sfSysRef = 12,
                     .sfLocRef = 34};
  Text expected = Html(c.expectedRows);
  expected += Html(R"(<tr>
   <td class="Text">*</td>
   <td class="Text">Address:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Add1" name="Add1" maxlength=40 size=40 value="">   </td>
  </tr>
<input type="hidden" id="Add2" name="Add2" value=""><input type="hidden" id="Add3" name="Add3" value=""><input type="hidden" id="LocType" name="LocType" value="0"> 
<tr>
   <td class="Text">            </td>
   <td class="Text">Main Location:&nbsp;&nbsp;   </td>
   <td class="Text">     <input type="checkbox" class="AnswerCheckBox" id="main_loc" name="main_loc" value="Y">
   </td>
  </tr>
)");
  expected += Html(kClosingFields);
  expected += u"<input type=\"hidden\" id=\"AddValidate\" name=\"AddValidate\" value=\"";
  expected += FromUtf8(c.expectedValidation);
  expected += u"\"> \r\n";
  EXPECT_EQ(forms::BuildAddress(object, a).text(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AddressRows, AddressRowTest,
    ::testing::Values(
        RowCase{"OptionalDisplayNameReadOnly", 4, 0, u"0", R"(<tr>
   <td class="Text">&nbsp;   </td>
   <td class="Text">Display Name:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="DisplayName" name="DisplayName" maxlength=40 size=40 value="Home" ReadOnly>   </td>
  </tr>
<input type="hidden" id="Differentiator" name="Differentiator" value="">)",
                "Add1,Address:|"},
        RowCase{"DisplayNameEditableWhenSwitchIsOne", 4, 4, u"1", R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Display Name:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="DisplayName" name="DisplayName" maxlength=40 size=40 value="Home">   </td>
  </tr>
<input type="hidden" id="Differentiator" name="Differentiator" value="">)",
                "DisplayName,Name for the &lt;b&gt;list&lt;/b&gt;|Add1,Address:|"},
        RowCase{
            "MandatoryWithoutRowAddsNothing", 0, 4 | 64 | 2048, u"0",
            R"(<input type="hidden" id="DisplayName" name="DisplayName" value="Home"><input type="hidden" id="Differentiator" name="Differentiator" value="">)",
            "Add1,Address:|"}),
    [](const auto& test) { return std::string(test.param.name); });

// With postcode lookup on, the lookup row comes first and the script last; only the
// object's first form includes the script file.
TEST_F(AddressFormTest, PostcodeLookupScriptIncludedOnce) {
  Config(u"globalEnablePaf", Variant(u"True"));
  BuildAddressArgs a{
      .detailsbitwise = 0, .mandatorybitwise = 0, .sfShowMain = false, .sfPafPrefix = u"home"};
  Text first = forms::BuildAddress(object, a).text();
  Text second = forms::BuildAddress(object, a).text();
  EXPECT_FALSE(includePaf);
  Text head = Html(R"(<tr>
   <td class="Text" colspan=3>
Please enter the house number and postcode.
<input id="PafButton" type="Button">
   </td>
  </tr>
)");
  Text include =
      Html(R"(<script src="../common/paf.js" language="JavaScript" type="text/javascript"></script>
)");
  Text script = Html(R"(<script onerror="null" language="JavaScript">
        prefix = 'home';

       //get the form object
        myForm=getFormName(prefix);

        //prepare the address information
        prepareAddressForPaf('', myForm);

       //setAddressValuesForPaf(prefix, myForm, '', '', '13 The Road', '', '', 'Surbiton', 'Surrey', 'KT1 2NU', 'Germany');
       //clearAddressForPaf(prefix, myForm);
</script>
)");
  ASSERT_EQ(first.substr(0, head.size()), head);
  EXPECT_EQ(first.substr(first.size() - include.size() - script.size()), include + script);
  EXPECT_EQ(second.substr(second.size() - script.size()), script);
  EXPECT_EQ(second.size(), first.size() - include.size());
}

// Without the PAF labels in the table, the lookup row shows the default texts.
TEST_F(AddressFormTest, LookupRowDefaultsAreTheButtonMarkup) {
  Config(u"globalEnablePaf", Variant(u"1"));
  labels.erase(u"GeneralPAFText1");
  labels.erase(u"GeneralPAFButton1");
  labels[u"GeneralPAFText1"] = Variant::Null();  // a null entry means no text
  labels[u"GeneralPAFButton1"] = Variant(u"");
  Apply();
  BuildAddressArgs a{.sfShowMain = false};
  Text r = forms::BuildAddress(object, a).text();
  EXPECT_EQ(r.substr(0, r.find(u"  </tr>")), Html(R"(<tr>
   <td class="Text" colspan=3>
Please enter the house number into address line 1 and the postcode and click 'find address'.
<div align=center><input class="AnswerButton" id="PafButton" name="PafButton" value="Find Address" type="Button" onclick="javascript: openPafWindow(this);"></div>
   </td>
)"));
}

}  // namespace
