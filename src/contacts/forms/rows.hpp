// The row templates that the form builders share: the three-column row (address,
// person, company and quick details forms), the two-column rows (e-mail and telephone
// fields), the type rows and hidden type fields, and the telephone/fax number inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "contacts/forms/forms.hpp"

namespace vexlan256::forms {

inline constexpr TextView kCrlf = u"\r\n";
inline constexpr TextView kPadlock =
    u"<img src=\"../custom/padlock.gif\" border=0 title=\"Read Only\">";
inline constexpr TextView kTick = u"<img src=\"../custom/tickbox_on.gif\" border=0>";
inline constexpr TextView kLockText = u" readonly";
// Row closings: the address form and the type rows indent theirs, the person rows don't.
inline constexpr TextView kIndentedRowEnd = u"  </tr>";
inline constexpr TextView kPersonRowEnd = u"</tr>";

// Input prefixes of the person rows (value, quote, lock text and ">" follow).
inline constexpr TextView kTitlePrefix =
    u"<input class=\"AnswerYesNo\" type=\"text\" id=\"Title\" name=\"Title\" maxlength=40 "
    u"size=4 value=\"";
inline constexpr TextView kForenamePrefix =
    u"<input class=\"AnswerText\" type=\"text\" id=\"Forename\" name=\"Forename\" "
    u"maxlength=40 size=40 value=\"";
inline constexpr TextView kSurnamePrefix =
    u"<input class=\"AnswerText\" type=\"text\" id=\"Surname\" name=\"Surname\" "
    u"maxlength=40 size=40 value=\"";
inline constexpr TextView kHonoursPrefix =
    u"<input class=\"AnswerText\" type=\"text\" id=\"Honours\" name=\"Honours\" "
    u"maxlength=40 size=40 value=\"";

// The e-mail type of the person and quick details forms leaves out the web addresses.
inline constexpr TextView kWebAddressCodes = u"WWW";

// A caption from area "General" of the label table.
Text Caption(TextView label, TextView defaultText);
// The decimal text of a number.
inline Text Num(std::int32_t n) { return ToText(n); }

// Appends pieces to a fragment (the builders write many short literals).
inline Text& Put(Text& out, TextView s) { return out.append(s); }
template <class... More>
Text& Put(Text& out, TextView s, const More&... more) {
  out.append(s);
  return Put(out, TextView(more)...);
}
inline Text& Line(Text& out, TextView s) { return out.append(s).append(kCrlf); }

// The first three lines of a three-column row: "<tr>", the marker cell and the
// caption cell (opened by `captionCell`).
void RowHead(Text& out, TextView marker, TextView caption,
             TextView captionCell = u"   <td class=\"Text\">");
// The control cell on one line.
void ControlCell(Text& out, TextView control);
// A whole three-column row with a one-line control cell, closed by `rowEnd`.
void Row(Text& out, TextView marker, TextView caption, TextView control, TextView rowEnd);

// A text input: prefix, encoded value, closing quote, `tail` (lock text, attributes), ">".
Text TextInput(TextView prefix, TextView value, TextView tail = {});

// The hidden field of a type whose list is not offered; ends in a blank and CRLF.
void HiddenField(Text& out, TextView name, TextView value);

// The select of the lookup values `list` named `name` with `type` selected (nothing
// when none matches); `codeFilter` keeps (`containsBoolean`) or drops the codes that
// begin with it.
Text TypeList(FormObject& self, const Text& list, std::int32_t type, TextView name,
              bool containsBoolean = false, TextView codeFilter = {});

// The type of an address, e-mail, telephone or fax: a type row when a list is offered
// and a type is chosen, otherwise the hidden field carrying the type.
struct TypeSpec {
  TextView name = {};   // select and hidden field name: "EmailType", ...
  TextView label = {};  // caption label and default
  TextView captionDefault;
  TextView marker = {};  // the three-column type row's fixed marker
  TextView codeFilter = {};
  bool containsBoolean = false;
  bool twoColumn = false;  // the e-mail and telephone fields' rows have no marker cell
};
void TypeBlock(FormObject& self, Text& out, const TypeSpec& row, const Text& list,
               std::int32_t type);
// The e-mail type of the person and quick details forms.
inline constexpr TypeSpec kPersonEmailType{u"EmailType", u"EmailType", u"Email Type", u"   *",
                                           kWebAddressCodes};

// The e-mail input (name and id "Email"); `tail` follows the value's quote.
Text EmailInput(TextView value, TextView tail);
// The date-of-birth control with its mask caption; `size` is "11" or "10".
Text DobControl(TextView size, TextView value, TextView lockText);
// The gender control: the two radio buttons, or, when locked, the chosen gender's
// caption with a hidden field (nothing for a value other than "M" or "F").
Text GenderControl(TextView gender, bool locked);

// A telephone or fax number: dialling code, number and extension inputs on lines of
// their own, in the nested table of a number cell.
struct NumberSpec {
  TextView name = {};     // "Telephone" or "Fax": ids Name, NameStd, NameExt
  TextView suffix = {};   // appended to each id and name (the telephone field's)
  TextView stdCode = {};  // dialling code
  TextView number;
  TextView ext;
  TextView lockText = {};     // after each value's quote
  TextView numberKeyUp = {};  // extra attributes of the number input (the company form)
  bool oneInput = true;       // dialling code and number in one input
  bool withExtension = true;
};
void NumberInputs(Text& out, const NumberSpec& row);

// "globalTelNoDisp": 0 shows a number as one input, anything else as two.
bool OneInputNumbers();

// The telephone and fax rows of the three-column forms (person row with a nested
// number table), with the type block after each.
struct PhoneKind {
  TextView name = {};             // "Telephone" / "Fax"
  TextView oneInputCaption = {};  // "Telephone:" / "Fax:"
  TextView twoInputCaption = {};  // "Tel STD/Number:" / "Fax STD/Number:"
  TextView typeName = {};         // "TelephoneType" / "FaxType"
  TextView typeCaption = {};      // "Telephone Type" / "Fax Type"
  TextView keyUp = {};            // the company form's mark script of the number input
  TextView typeSpan = {};         // the company form's type-row marker
};
extern const PhoneKind kTelephone;
extern const PhoneKind kFax;
void NumberRow(Text& out, const PhoneKind& kind, TextView marker, NumberSpec row);
// The number row followed by its type block (type row or hidden type field).
void PhoneBlock(FormObject& self, Text& out, const PhoneKind& kind, TextView marker,
                const NumberSpec& row, TextView typeMarker, const Text& typeList,
                std::int32_t type);

}  // namespace vexlan256::forms
