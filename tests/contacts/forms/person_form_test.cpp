// The person form: rows, locks, marks, the computed salutation and the switches.
#include "forms_fixture.hpp"

using namespace forms_test;

namespace {

// Adds nothing to the fixture; it names the suite and serves as the base of the parameterised
// tests below.
class PersonFormTest : public FormsTest {};

// Expected for the surname O'Neil <x>: the angle brackets are escaped and the apostrophe is left
// alone. The blanks before each closing cell tag are part of the emitted text, and Html turns the
// line feeds into CRLF before comparing.
constexpr std::string_view kSurnameRow = R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Surname:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Surname" name="Surname" maxlength=40 size=40 value="O'Neil &lt;x&gt;">   </td>
</tr>
)";

// An existing person, switches off, no rows asked for: the surname row alone.
TEST_F(PersonFormTest, OnlySurnameWhenSwitchesForbidChanges) {
  Config(u"globalEmailUpd", Variant(u"0"));
  // Uses "2" where other tests use "0": both values must keep the number rows out for an existing
  // person.
  Config(u"globalTeleUpd", Variant(u"2"));
  BuildUserArgs a{.detailsbitwise = 0, .IsUpdate = true, .sfSurname = u"O'Neil <x>"};
  // Compares the whole output, so a stray row or hidden input fails the test as surely as a wrong
  // surname row.
  EXPECT_EQ(forms::BuildUser(object, a).text(), Html(kSurnameRow));
}

// A new person gets the e-mail and number rows whatever the switches say; locks show
// the padlock and " readonly", marks follow the mandatory bits.
TEST_F(PersonFormTest, NewPersonEveryRow) {
  Config(u"globalEmailUpd", Variant(u"0"));
  Config(u"globalTeleUpd", Variant(u"0"));
  // Bit 2 is mandatory but not locked, so the title stays editable although it is filled. Bit 64
  // is both mandatory and locked, yet the date of birth is empty, so it shows the star and stays
  // editable. Bit 256 is not among the locks; the e-mail input becomes read-only through the
  // readOnly text instead.
  BuildUserArgs a{.detailsbitwise = 2 | 4 | 8 | 16 | 32 | 64 | 512,
                  .mandatorybitwise = 2 | 64,
                  .IsUpdate = false,
                  .readOnly = u"  ReadOnly ",
                  .sfTitle = u"Dr",
                  .sfForename = u"Anne",
                  .sfSurname = u"O'Neil <x>",
                  .sfGender = u"F",
                  .sfEmail = u"a@b.com",
                  .sfTelSTD = u"020",
                  .sfTelNo = u"1234",
                  .sfTelExt = u"5",
                  .readonlybitwise = 4 | 8 | 16 | 32 | 64 | 512};
  Text expected = Html(R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Title:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerYesNo" type="text" id="Title" name="Title" maxlength=40 size=4 value="Dr">   </td>
</tr>
<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Forename(s):&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Forename" name="Forename" maxlength=40 size=40 value="Anne" readonly>   </td>
</tr>
)");
  // The surname row sits between forename and date of birth and is the same text as in the update
  // test: neither the lock bits nor the readOnly text given here alter it.
  expected += Html(kSurnameRow);
  // A lock takes hold only where there is a value: the number inputs turn readonly, while the
  // empty fax inputs stay open without a padlock. The locked gender becomes a word plus a hidden
  // input, so "F" is still posted. The e-mail row is read-only without a padlock. The hidden type
  // inputs end in a blank before the line break, so an editor that strips trailing blanks would
  // break this comparison.
  expected += Html(R"(<tr>
   <td class="Text">*   </td>
   <td class="Text">Date Of Birth:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerMoney" type="text" id="DOB" name="DOB" maxlength=11 size=11 value=""> (dd-mmm-yyyy)   </td>
</tr>
<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Gender:&nbsp;&nbsp;   </td>
   <td class="Text">Female<input class="AnswerCheckbox" type="hidden" id="Gender" name="Gender" value="F">   </td>
</tr>
<tr>
   <td class="Text">   &nbsp;   </td>
   <td class="Text">Email:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Email" name="Email" maxlength=200 size=40 value="a@b.com" ReadOnly>   </td>
</tr>
<input type="hidden" id="EmailType" name="EmailType" value="0"> 
<tr>
   <td class="Text">&nbsp;   </td>
   <td class="Text">NI Number:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="NINumber" name="NINumber" maxlength=40 size=40 value="">   </td>
</tr>
<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Tel STD/Number:&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerYesNo" type="text" id="TelephoneStd" name="TelephoneStd" maxlength=10 size=40  value="020" readonly></td>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone" name="Telephone" maxlength=18 size=40  value="1234" readonly></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="TelephoneExt" name="TelephoneExt" maxlength=10 size=40  value="5" readonly></td>
            </tr>
        </table>
   </td>
</tr>
<input type="hidden" id="TelephoneType" name="TelephoneType" value="0"> 
<tr>
   <td class="Text">&nbsp;   </td>
   <td class="Text">Fax STD/Number:&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerYesNo" type="text" id="FaxStd" name="FaxStd" maxlength=10 size=40  value=""></td>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Fax" name="Fax" maxlength=18 size=40  value=""></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
                <td class="Text" align=right><input class="AnswerYesNo" type="text" id="FaxExt" name="FaxExt" maxlength=10 size=40  value=""></td>
            </tr>
        </table>
   </td>
</tr>
<input type="hidden" id="FaxType" name="FaxType" value="0"> 
)");
  EXPECT_EQ(forms::BuildUser(object, a).text(), expected);
  // BuildUser rewrites its arguments: "  ReadOnly " comes back as " ReadOnly", with one leading
  // blank, ready to be placed inside a tag.
  EXPECT_EQ(a.readOnly, u" ReadOnly");
}

// An empty salutation is computed from the name parts and initials, shown and written
// back with apostrophes doubled; empty honours stay editable with their bit set.
TEST_F(PersonFormTest, SalutationComputedAndHonoursEditableWhileEmpty) {
  // Both alternate rows are shown and locked by 1024 and 2048, but only 2048, the honours bit, is
  // also editable while empty. The salutation is locked even though it arrives empty, because it
  // is filled in before its row is written.
  BuildUserArgs a{.IsUpdate = true,
                  .sfTitle = u"Mr",
                  .sfForename = u"john paul",
                  .sfSurname = u"O'Neil",
                  .sfCustom = true,  // bit 256 clear: no e-mail rows
                  .iAlternateViewBitwise = 1024 | 2048,
                  .iAlternateROBitwise = 1024 | 2048,
                  .iEditableIfEmptybitwise = 2048};
  // Keeps the number rows out, so that the honours row ends the output and the comparison below
  // can run to the end of the text.
  Config(u"globalTeleUpd", Variant(u"0"));
  Text r = forms::BuildUser(object, a).text();
  EXPECT_EQ(initialsOf, u"john paul");
  // The parts arrive as title, surname, forename, an empty fourth part and the initials, so "J.P"
  // at the end shows that the result of the initials fake was passed on.
  EXPECT_EQ(salutationArgs, u"Mr|O'Neil|john paul||J.P");
  // The fake returned "Mr O'Neil"; the doubled apostrophe is stored in the argument and also
  // appears in the row below.
  EXPECT_EQ(a.sSalutation, u"Mr O''Neil");
  // The output starts with the "<tr>" of the surname row at position 0, so searching from 1 finds
  // the second row and drops the first.
  Text rows = r.substr(r.find(u"<tr>", 1));
  EXPECT_EQ(rows, Html(R"(<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Salutation:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Salutation" name="Salutation" maxlength=40 size=40 value="Mr O''Neil" readonly>   </td>
</tr>
<tr>
   <td class="Text">&nbsp;   </td>
   <td class="Text">Honours:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Honours" name="Honours" maxlength=40 size=40 value="">   </td>
</tr>
)"));

  // A given salutation is kept; filled honours lock.
  a.sSalutation = u"Dear John";
  // The arguments are reused, so the lock and editable-if-empty bits are unchanged; only the
  // filled value makes the honours row lock this time.
  a.sHonours = u"OBE";
  // Cleared so that the next check proves something: even a call with five empty parts would leave
  // "||||" here, so an empty text means the fake was not called.
  salutationArgs.clear();
  r = forms::BuildUser(object, a).text();
  EXPECT_EQ(salutationArgs, u"");
  EXPECT_NE(r.find(u"value=\"Dear John\" readonly>"), Text::npos);
  EXPECT_NE(r.find(u"value=\"OBE\" readonly>"), Text::npos);
}

// One table row for PersonFragmentTest: the arguments to build with, one switch value, and what to
// expect in the output and in the arguments afterwards.
struct Fragment {
  const char* name;
  BuildUserArgs args;
  // Value for globalTelNoDisp. With "1" the code and the number have separate inputs; with "0"
  // they share one. The shared value fits joining with a blank and then trimming the ends: " 01 "
  // and "99 " give "01  99" with two blanks inside, and an empty code with "123" gives "123".
  Text telNoDisp;
  std::string_view contains;  // a whole row or control that must appear
  // Expected args.readOnly after the build: " ReadOnly" or empty. "READONLY" is accepted in any
  // case, "no" becomes empty, and a locked, filled e-mail sets it even when it was empty before.
  Text readOnlyAfter;
};
// gtest prints a case by its name.
void PrintTo(const Fragment& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface and not TestWithParam, because the base already derives from
// ::testing::Test and a second Test base would make the class ambiguous.
class PersonFragmentTest : public PersonFormTest, public ::testing::WithParamInterface<Fragment> {};

// Runs once per Fragment. It looks for a piece of the form and not the whole text, so a case needs
// to spell out only the markup it is about.
TEST_P(PersonFragmentTest, Contains) {
  // A copy, because GetParam returns a const reference and BuildUser writes into the arguments.
  Fragment c = GetParam();
  Config(u"globalTelNoDisp", Variant(c.telNoDisp));
  Text r = forms::BuildUser(object, c.args).text();
  // On failure the whole form is printed, since a failed search would otherwise show only two
  // positions.
  EXPECT_NE(r.find(Html(c.contains)), Text::npos) << ToUtf8(r);
  EXPECT_EQ(c.args.readOnly, c.readOnlyAfter);
}

// The cases leave IsUpdate at its default. Gender is case-sensitive: "m" checks neither radio
// button, and when locked it leaves the cell empty. A lock bit on an empty title gives way to the
// mandatory star and leaves the input editable, while a locked e-mail with a value gets the
// padlock. The lambda at the end makes each name part of the test name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    PersonFragments, PersonFragmentTest,
    ::testing::Values(
        Fragment{
            "LowerCaseGenderSelectsNeither",
            {.detailsbitwise = 8, .readOnly = u"no", .sfGender = u"m"},
            u"1",
            R"(<input class="AnswerCheckbox" type="radio" id="Gender" name="Gender" value="M"> Male&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<input class="AnswerCheckbox" type="radio" id="Gender" name="Gender" value="F"> Female   </td>)",
            u""},
        Fragment{"MaleChecked",
                 {.detailsbitwise = 8, .readOnly = u"READONLY", .sfGender = u"M"},
                 u"1",
                 R"(value="M" checked> Male&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<input)",
                 u" ReadOnly"},
        Fragment{"LockedLowerCaseGenderIsEmpty",
                 {.detailsbitwise = 8, .sfGender = u"m", .readonlybitwise = 8},
                 u"1",
                 R"(<td class="Text">Gender:&nbsp;&nbsp;   </td>
   <td class="Text">   </td>
)",
                 u""},
        Fragment{"LockBitOnEmptyFieldShowsMark",
                 {.detailsbitwise = 2, .mandatorybitwise = 2, .readonlybitwise = 2},
                 u"1",
                 R"(   <td class="Text">*   </td>
   <td class="Text">Title:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerYesNo" type="text" id="Title" name="Title" maxlength=40 size=4 value="">   </td>)",
                 u""},
        Fragment{"LockedEmailSetsReadOnly",
                 {.sfEmail = u"x@y.org", .readonlybitwise = 256},
                 u"1",
                 R"(<tr>
   <td class="Text"><img src="../custom/padlock.gif" border=0 title="Read Only">   </td>
   <td class="Text">Email:&nbsp;&nbsp;   </td>
   <td class="Text"><input class="AnswerText" type="text" id="Email" name="Email" maxlength=200 size=40 value="x@y.org" ReadOnly>   </td>
</tr>
)",
                 u" ReadOnly"},
        Fragment{"MandatoryEmailMark",
                 {.mandatorybitwise = 256},
                 u"1",
                 R"(<tr>
   <td class="Text">   *   </td>
   <td class="Text">Email:)",
                 u""},
        Fragment{"OneInputNumberWithoutLeadingBlank",
                 {.detailsbitwise = 16, .sfTelNo = u"123"},
                 u"0",
                 R"(   <td class="Text">Tel STD/Number:&nbsp;&nbsp;   </td>
   <td class="Text">
        <table border=0 cellpadding=0 cellspacing=0 width=100%>
            <tr>
                <td class="Text" align=left><input class="AnswerDateTime" type="text" id="Telephone" name="Telephone" maxlength=18 size=40  value="123"></td>
                <td class="Text" align=center>&nbsp;Ext:&nbsp;</td>
)",
                 u""},
        Fragment{"OneInputJoinsCodeAndNumber",
                 {.detailsbitwise = 32, .sfFaxSTD = u" 01 ", .sfFaxNo = u"99 "},
                 u"0",
                 R"(id="Fax" name="Fax" maxlength=18 size=40  value="01  99"></td>)",
                 u""}),
    [](const auto& test) { return std::string(test.param.name); });

// The portal reads its own e-mail switch.
TEST_F(PersonFormTest, PortalEmailSwitch) {
  // The two e-mail switches are set to opposite values, so the result shows which one was read.
  Config(u"globalEmailUpd", Variant(u"1"));
  Config(u"globalPortalEmailUpd", Variant(u"0"));
  Config(u"globalTeleUpd", Variant(u"0"));
  // IsUpdate must be true here, since a new person gets the e-mail row whatever the switches say.
  BuildUserArgs a{.IsUpdate = true, .IsPortal = true};
  // Searching for the bare word covers the caption, the input and the hidden EmailType together;
  // the later checks look for the input's exact id.
  EXPECT_EQ(forms::BuildUser(object, a).text().find(u"Email"), Text::npos);
  a.IsPortal = false;
  EXPECT_NE(forms::BuildUser(object, a).text().find(u"id=\"Email\""), Text::npos);
  // The portal switch is still "0", so the row can return only because Override outranks it.
  a.Override = true;
  a.IsPortal = true;
  EXPECT_NE(forms::BuildUser(object, a).text().find(u"id=\"Email\""), Text::npos);
}

// Bit 16 clear: no telephone row and no hidden type either.
TEST_F(PersonFormTest, NoTelephoneBitNoHiddenType) {
  // Asks for the fax row only, by bit 32.
  BuildUserArgs a{.detailsbitwise = 32};
  Text r = forms::BuildUser(object, a).text();
  // The telephone caption reads "Tel STD/Number:", so this search catches the input and hidden
  // type names and not the caption.
  EXPECT_EQ(r.find(u"Telephone"), Text::npos);
  // Shows that a number row was built at all, so the missing telephone is not just the result of
  // an empty form.
  EXPECT_NE(r.find(u"id=\"FaxType\""), Text::npos);
}

}  // namespace
