// The company form, the quick details form and the e-mail field.
#include "forms_fixture.hpp"

using namespace forms_test;

namespace {

// Checks the HTML that the company form, the quick details form and the e-mail field produce, and
// the type list used on its own. A test fills an argument struct, passes it with the fixture's
// object to a builder in forms, and compares the returned text whole or searches it for fragments.
// BuildCompany also writes to its arguments, so its tests read the struct again after the call.
// Traces and trapped failures arrive in lastError, steered by the thread's SysDebug and
// OnErrorOnly settings, which must be set before the builder runs.
class CompanyFormTest : public FormsTest {};

// Locks by the company rule, the mark scripts, no extension with bit 512, the parent
// shown locked, and type, status and head count locked without lists or bit 1024.
TEST_F(CompanyFormTest, WholeForm) {
  // With "0" the number is drawn as one box; "1" would add a separate TelephoneStd box and break
  // the expected text.
  Config(u"globalTelNoDisp", Variant(u"0"));
  // Name and e-mail are empty and mandatory (128 | 256), so their lock bits give way and both rows
  // show "*" with open boxes. The telephone holds "555", so its lock takes effect: padlock and
  // readonly. The type and status lists are left unset, which turns those two rows into plain
  // locked text.
  BuildCompanyArgs a{.detailsbitwise = 2 | 16 | 64 | 512 | 2048 | 4096,
                     .mandatorybitwise = 128 | 256,
                     .IsUpdate = false,
                     .readOnly = u"x",
                     .sfCompanyName = u"",
                     .sfEmail = u"",
                     .sfTelNo = u"555",
                     .readonlybitwise = 128 | 256 | 16,
                     .sfParentName = u"Big & Co",
                     .ParentRef = 7,
                     .sfOrgType = u"Charity",
                     .sfOrgSts = u"<Active>",
                     .showParent = 1,
                     .iHeadCount = 40};
  // The parent "Big & Co" and the status "<Active>" carry characters that HTML reserves, so the
  // expected values hold their encoded forms. The e-mail and telephone types have no list either
  // and shrink to hidden fields with value 0.
  Text expected = Html(R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Company/Organisation Name:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="CompanyName" name="CompanyName" maxlength=40 size=40 value="">   </td>
</tr>
<tr>
   <td class="Text">*   </td>
   <td class="Text">Email:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Email" name="Email" maxlength=200 size=40 value="" onKeyUp="if (this.value == '') {document.getElementById('emailtype_mandatory').innerHTML='';} else {document.getElementById('emailtype_mandatory').innerHTML='*';}">   </td>
</tr>
<input type="hidden" id="EmailType" name="EmailType" value="0"> 
<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Tel STD/Number:&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone" name="Telephone" maxlength=18 size=40  value="555" readonly onKeyUp="if (this.value == '') {document.getElementById('telephonetype_mandatory').innerHTML='';} else {document.getElementById('telephonetype_mandatory').innerHTML='*';}"></td>
            </tr>
        </table>
   </td>
</tr>
<input type="hidden" id="TelephoneType" name="TelephoneType" value="0"> 
<tr>
   <td class="Text">
   <img src="../custom/padlock.gif" border=0 title="Read Only">
   </td>
   <td class="Text">
Parent&nbsp;&nbsp;
   </td>
   <td class="Text">
   <input type="text" readonly class="AnswerText" id=parent name=parent value="Big &amp; Co">
   </td>
  </tr>
   <input type="hidden" id="parentref" name="parentref" value="7">
<tr>
    <td class="Text">
        <img src="../custom/padlock.gif" border=0 title="Read Only">
    </td>
    <td class="Text">
Type&nbsp;&nbsp;
    </td>
    <td class="Text">
<input type="text" class="AnswerText" readonly id=otype name=otype value="Charity">
    </td>
</tr>
<tr>
    <td class="Text">
        <img src="../custom/padlock.gif" border=0 title="Read Only">
    </td>
    <td class="Text">
Status&nbsp;&nbsp;
    </td>
    <td class="Text">
<input type="text" class="AnswerText" readonly id=osts name=osts value="&lt;Active&gt;">
    </td>
</tr>
<tr>
    <td class="Text">
        <img src="../custom/padlock.gif" border=0 title="Read Only">
    </td>
    <td class="Text">
Head Count&nbsp;&nbsp;
    </td>
    <td class="Text">
<input type="text" class="AnswerText" id=oHeadCount  readonly name=oHeadCount value="40">
    </td>
</tr>
)");
  // Comparing the whole text also pins the order of the rows and shows that nothing extra, such as
  // an extension box, is written.
  EXPECT_EQ(forms::BuildCompany(object, a).text(), expected);
  // The starting "x" shows that the builder overwrites this field: the e-mail box stayed open, so
  // the result is empty rather than the caller's text.
  EXPECT_EQ(a.readOnly, u"");
}

// A lock bit on an empty field that is not mandatory locks it all the same; a filled
// e-mail under its lock bit writes " ReadOnly" back; the head count opens with bit 1024.
TEST_F(CompanyFormTest, LockRuleAndHeadCountBit) {
  // The lock bits 128 | 256 are the same as in WholeForm, but the mandatory bits no longer cover
  // the name and the e-mail. The empty name therefore stays locked, where in WholeForm it was
  // open. Bit 1024 works the other way round from these: setting it makes the head count editable.
  BuildCompanyArgs a{.detailsbitwise = 4096,
                     .mandatorybitwise = 64,
                     .IsUpdate = true,
                     .sfEmail = u"q@r.st",
                     .readonlybitwise = 128 | 256 | 1024,
                     .Override = true,
                     .showParent = 0};
  Text r = forms::BuildCompany(object, a).text();
  EXPECT_NE(
      r.find(Html(
          R"(   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Company/Organisation Name:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="CompanyName" name="CompanyName" maxlength=40 size=40 value="" readonly>   </td>)")),
      Text::npos);
  // The e-mail lock is spelled " ReadOnly", unlike the lower-case readonly of the name box, and
  // stands before the key script.
  EXPECT_NE(r.find(u"value=\"q@r.st\" ReadOnly onKeyUp="), Text::npos);
  // The same text that went into the e-mail box comes back in the struct, so a caller that reuses
  // the struct carries it into the next call.
  EXPECT_EQ(a.readOnly, u" ReadOnly");
  // This cell layout, with the mark on its own line, belongs to the head count row; in WholeForm
  // the same place holds the padlock.
  EXPECT_NE(r.find(Html(R"(    <td class="Text">
*
    </td>)")),
            Text::npos);
  // The two spaces are where "readonly" stands in a locked box, so this match proves the box is
  // open. The value 0 comes from iHeadCount being left unset.
  EXPECT_NE(r.find(u"id=oHeadCount  name=oHeadCount value=\"0\">"), Text::npos);
  // No parent row, but the hidden reference all the same.
  EXPECT_EQ(r.find(u"id=parent "), Text::npos);
  EXPECT_NE(r.find(u"id=\"parentref\" name=\"parentref\" value=\"0\""), Text::npos);
}

class GrabDetailsTest : public FormsTest {};

// Known values asked only while missing are left out with their types; "false" in any
// capitals is missing except for the fax number; every row is marked mandatory.
TEST_F(GrabDetailsTest, MissingDetailsOnly) {
  Config(u"globalTelNoDisp", Variant(u"0"));
  // A bit that is also in emptybitwise asks for its field just when the value is missing. Title
  // "Ms" and the e-mail are known and drop out; the forename "false" and the telephone "FALSE"
  // count as missing and appear. The fax "false" counts as known, so it drops out too. The
  // salutation is asked through detailsbitwise1 with emptybitwise1 at 0, so "Dear Jo" is shown
  // although it is filled.
  BuildGrabDetailsArgs a{.detailsbitwise = 2 | 4 | 16 | 32 | 128 | 256,
                         .emptybitwise = 2 | 4 | 16 | 32 | 128,
                         .sfTitle = u"Ms",
                         .sfForename = u"false",
                         .sfSurname = u"Lee",
                         .sfEmail = u"e@f.gh",
                         .sfTelNo = u"FALSE",
                         .sfFaxNo = u"false",
                         .sfSalutation = u"Dear Jo",
                         .detailsbitwise1 = 2,
                         .emptybitwise1 = 0};
  // A value that counts as missing is still written into its box unchanged, here "false" and
  // "FALSE". No EmailType field may appear, because the type goes with the omitted e-mail.
  EXPECT_EQ(forms::BuildGrabDetails(object, a).text(), Html(R"(<tr>
   <td class="Text">         *   </td>
   <td class="Text">Forename(s):&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Forename" name="Forename" maxlength=40 size=40 value="false">   </td>
</tr>
<tr>
   <td class="Text">         *   </td>
   <td class="Text">Surname:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Surname" name="Surname" maxlength=40 size=40 value="Lee">   </td>
</tr>
<tr>
   <td class="Text">         *   </td>
   <td class="Text">Salutation:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="salutation" name="salutation" maxlength=40 size=40 value="Dear Jo">   </td>
</tr>
<tr>
   <td class="Text">         *   </td>
   <td class="Text">Tel STD/Number:&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone" name="Telephone" maxlength=18 size=40  value="FALSE"></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="TelephoneExt" name="TelephoneExt" maxlength=10 size=40  value=""></td>
            </tr>
        </table>
   </td>
</tr>
<input type="hidden" id="TelephoneType" name="TelephoneType" value="0"> 
)"));
}

TEST_F(GrabDetailsTest, ControlsOfTheShortForm) {
  // With emptybitwise at 0 nothing is held back for being known, so the filled date and gender are
  // drawn with their values.
  BuildGrabDetailsArgs a{.detailsbitwise = 8 | 64 | 128 | 2048,
                         .emptybitwise = 0,
                         .sfDOB = u"1-Jan-1990",
                         .sfGender = u"F",
                         .sfEmailType = 3};
  Text r = forms::BuildGrabDetails(object, a).text();
  // The mask asks for dd-mmm-yyyy: the box takes its 11 characters.
  EXPECT_NE(r.find(u"id=\"DOB\" name=\"DOB\" maxlength=11 size=11 value=\"1-Jan-1990\"> "
                   u"(dd-mmm-yyyy)   </td>"),
            Text::npos);
  // The stored "F" has to select the Female choice.
  EXPECT_NE(r.find(u"value=\"F\" checked> Female   </td>"), Text::npos);
  // Without a type list the given type 3 travels in a hidden field, so submitting the form still
  // sends it.
  EXPECT_NE(r.find(u"<input type=\"hidden\" id=\"EmailType\" name=\"EmailType\" value=\"3\"> "),
            Text::npos);
  EXPECT_NE(r.find(u"id=\"NINumber\" name=\"NINumber\" maxlength=10 size=10 value=\"\">"),
            Text::npos);
}

class EmailFieldTest : public FormsTest {};

TEST_F(EmailFieldTest, ReadOnlyWithoutListAndTickedDefault) {
  // The quote inside the address would end the value attribute early if it were written as it is;
  // the expected text has &quot; in its place.
  BuildEmailArgs a{.sfEmail = u"a\"b@c.de", .Main = true, .readOnly = true, .sfEmailType = 2};
  // The tick is an image, which submits nothing, so the hidden main field beside it carries the
  // "Y".
  EXPECT_EQ(forms::BuildEmail(object, a), Html(R"(<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only"> Email:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Email" name="Email" maxlength=200 size=40 value="a&quot;b@c.de" readonly>   </td>
</tr>
<input type="hidden" id="EmailType" name="EmailType" value="2"> 
<tr>
 <td class="Text" align=left>Default Email:&nbsp;&nbsp;</td>
 <td class="Text" align=left>
 <img src="../custom/tickbox_on.gif" border=0>
 <input type="hidden" id="main" name="main" value="Y">
   </td>
</tr>
)"));
}

TEST_F(EmailFieldTest, NoMainAndSuccessTrace) {
  // SysDebug makes a successful call write its trace to lastError, which is what the second check
  // reads.
  ThreadSettings::Current().SysDebug = true;
  BuildEmailArgs a{.sfEmail = u"x@y.zz", .NoMain = true, .connectionString = u""};
  Text r = forms::BuildEmail(object, a);
  // Taking everything from the type field to the end shows that NoMain replaces the whole default
  // row with a hidden "N" and that nothing follows it.
  EXPECT_EQ(r.substr(r.find(u"<input type=\"hidden\" id=\"EmailType\"")),
            Html(R"(<input type="hidden" id="EmailType" name="EmailType" value="0"> 
 <input type="hidden" id="main" name="main" value="N">
)"));
  // The trace gives the arguments one to a line, flags as True or False. Fields the test left
  // unset appear with their defaults, such as 0 for the type and nothing for the list.
  EXPECT_EQ(lastError, Html(R"(sfEmail: x@y.zz
Main: False
ReadOnly: False
sfEmailType: 0
sfEmailTypeList: 
NoMain: True
sfContainsBoolean: False
sfContainsLookupType: 
ConnectionString: )"));
  // Errors only: the trace is not written.
  lastError = u"kept";
  // SysDebug is still on here, so it is OnErrorOnly that silences the trace. The marker "kept"
  // would also reveal a call that merely cleared lastError.
  ThreadSettings::Current().OnErrorOnly = true;
  forms::BuildEmail(object, a);
  EXPECT_EQ(lastError, u"kept");
}

// A list of references that is not whole numbers never reaches the statement: with the
// trap off the failure reaches the caller, with it on LastError holds the list form.
TEST_F(EmailFieldTest, TypeListRefusesNonNumericReferences) {
  // The value starts like a valid list, so a check of its first number alone would let it through;
  // the whole text has to be examined.
  AddressDropDownListArgs a{.AddressTypes = u"1,2) OR 1=1 --", .DefaultID = 1};
  try {
    forms::AddressDropDownList(object, a);
    // Reached just when no error was thrown. ADD_FAILURE records the fault without ending the
    // test, so the trapped cases below still run.
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::InvalidArgument);
  }
  ThreadSettings::Current().SysDebug = true;
  // These break the list in different ways: no entry, an empty entry between commas, a wrong
  // separator, a letter and a fraction.
  for (const char16_t* bad : {u"", u"1,,2", u"1;2", u"x", u"1.5"}) {
    a.AddressTypes = bad;
    // Cleared so that the checks below see what this call wrote and not the text left by the
    // previous value.
    lastError.clear();
    // The trapped call returns no value at all, not a select without options.
    EXPECT_TRUE(forms::AddressDropDownList(object, a).IsEmpty());
    // LastError begins with the error number, then a colon and the message.
    EXPECT_EQ(lastError.substr(0, 3), u"5: ") << ToUtf8(bad);
    // The refused list is still quoted in the logged query, which lets a maintainer see the value
    // that failed. The two spaces before ORDER BY are where a lookup code filter would go; none
    // was asked for here.
    EXPECT_NE(
        lastError.find(u"\r\nQuery:SELECT lookup_ref, lookup_full_desc FROM lookup WHERE "
                       u"lookup_ref IN (" +
                       Text(bad) + u")  ORDER BY lookup_full_desc<br>Contains:<br>Contains Bool:"),
        Text::npos)
        << ToUtf8(lastError);
  }
}

}  // namespace
