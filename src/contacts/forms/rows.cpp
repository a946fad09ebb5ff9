#include "contacts/forms/rows.hpp"

#include "core/text_helpers.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

namespace {
constexpr TextView kCell = u"   <td class=\"Text\">";
constexpr TextView kCellEnd = u"   </td>";
constexpr TextView kNestedTable =
    u"        <table border=0 cellpadding=0 cellspacing=0 width=100%>";
}  // namespace

const PhoneKind kTelephone{
    u"Telephone",
    u"Telephone:",
    u"Tel STD/Number:",
    u"TelephoneType",
    u"Telephone Type",
    u" onKeyUp=\"if (this.value == '') "
    u"{document.getElementById('telephonetype_mandatory').innerHTML='';} else "
    u"{document.getElementById('telephonetype_mandatory').innerHTML='*';}\"",
    u"         <span id=\"telephonetype_mandatory\"></span>",
};
const PhoneKind kFax{
    u"Fax",
    u"Fax:",
    u"Fax STD/Number:",
    u"FaxType",
    u"Fax Type",
    u" onKeyUp=\"if (this.value == '') "
    u"{document.getElementById('faxtype_mandatory').innerHTML='';} else "
    u"{document.getElementById('faxtype_mandatory').innerHTML='*';}\"",
    u"         <span id=\"faxtype_mandatory\"></span>",
};

Text Caption(TextView label, TextView defaultText) {
  return WebText(u"General", label, defaultText);
}

void RowHead(Text& out, TextView marker, TextView caption, TextView captionCell) {
  Line(out, u"<tr>");
  Put(out, kCell, marker, kCellEnd, kCrlf);
  Put(out, captionCell, caption, u"&nbsp;&nbsp;", kCellEnd, kCrlf);
}

void ControlCell(Text& out, TextView control) { Put(out, kCell, control, kCellEnd, kCrlf); }

void Row(Text& out, TextView marker, TextView caption, TextView control, TextView rowEnd) {
  RowHead(out, marker, caption);
  ControlCell(out, control);
  Line(out, rowEnd);
}

Text TextInput(TextView prefix, TextView value, TextView tail) {
  Text s(prefix);
  Put(s, HtmlEncode(value), u"\"", tail, u">");
  return s;
}

void HiddenField(Text& out, TextView name, TextView value) {
  Put(out, u"<input type=\"hidden\" id=\"", name, u"\" name=\"", name, u"\" value=\"",
      HtmlEncode(value), u"\"> ", kCrlf);
}

Text TypeList(FormObject& self, const Text& list, std::int32_t type, TextView name,
              bool containsBoolean, TextView codeFilter) {
  AddressDropDownListArgs args{.AddressTypes = list,
                               .DefaultID = type,
                               .SelectID = Text(name),
                               .ContainsBoolean = containsBoolean,
                               .ContainsLookupType = Text(codeFilter),
                               .connectionString = {}};
  return AddressDropDownList(self, args).ToTextOrEmpty();
}

void TypeBlock(FormObject& self, Text& out, const TypeSpec& row, const Text& list,
               std::int32_t type) {
  if (list.empty() || type <= 0) {
    HiddenField(out, row.name, Num(type));
    return;
  }
  Text caption = Caption(row.label, row.captionDefault);
  Text select = TypeList(self, list, type, row.name, row.containsBoolean, row.codeFilter);
  if (row.twoColumn) {
    Line(out, u"<tr>");
    Put(out, kCell, caption, u"&nbsp;&nbsp;", kCellEnd, kCrlf);
    ControlCell(out, select);
    Line(out, kIndentedRowEnd);
  } else {
    Row(out, row.marker, caption, select, kIndentedRowEnd);
  }
}

Text EmailInput(TextView value, TextView tail) {
  return TextInput(
      u"<input class=\"AnswerText\" type=\"text\" id=\"Email\" name=\"Email\" maxlength=200 "
      u"size=40 value=\"",
      value, tail);
}

Text DobControl(TextView size, TextView value, TextView lockText) {
  Text s = u"<input class=\"AnswerMoney\" type=\"text\" id=\"DOB\" name=\"DOB\" maxlength=";
  Put(s, size, u" size=", size, u" value=\"");
  s = TextInput(s, value, lockText);
  Put(s, u" ", Caption(u"DOBMask", u"(dd-mmm-yyyy)"));
  return s;
}

Text GenderControl(TextView gender, bool locked) {
  constexpr TextView kHidden =
      u"<input class=\"AnswerCheckbox\" type=\"hidden\" id=\"Gender\" name=\"Gender\" value=\"";
  constexpr TextView kRadio =
      u"<input class=\"AnswerCheckbox\" type=\"radio\" id=\"Gender\" name=\"Gender\" value=\"";
  Text s;
  if (locked) {
    if (gender == u"M") Put(s, Caption(u"GenderMale", u"Male"), kHidden, u"M\">");
    if (gender == u"F") Put(s, Caption(u"GenderFemale", u"Female"), kHidden, u"F\">");
    return s;
  }
  Put(s, kRadio, u"M\"", gender == u"M" ? u" checked" : u"", u"> ", Caption(u"GenderMale", u"Male"),
      u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
  Put(s, kRadio, u"F\"", gender == u"F" ? u" checked" : u"", u"> ",
      Caption(u"GenderFemale", u"Female"));
  return s;
}

void NumberInputs(Text& out, const NumberSpec& n) {
  auto input = [&](TextView align, TextView cls, TextView id, TextView maxlength, TextView value,
                   TextView keyUp) {
    Put(out, u"                <td class=\"Text\" align=", align, u"><input class=\"", cls,
        u"\" type=\"text\" id=\"", id, n.suffix, u"\" name=\"", id, n.suffix, u"\" maxlength=",
        maxlength, u" size=40  value=\"", HtmlEncode(value), u"\"", n.lockText, keyUp, u"></td>",
        kCrlf);
  };
  Text name(n.name);
  if (n.oneInput) {
    Text whole(n.stdCode);
    Put(whole, u" ", n.number);
    input(u"left", u"AnswerDateTime", name, u"18", Trim(whole), n.numberKeyUp);
  } else {
    input(u"left", u"AnswerYesNo", name + u"Std", u"10", n.stdCode, {});
    input(u"left", u"AnswerDateTime", name, u"18", n.number, n.numberKeyUp);
  }
  if (n.withExtension) {
    Put(out, u"                <td class=\"Text\" align=center>&nbsp;",
        Caption(u"Extension", u"Ext:"), u"&nbsp;</td>", kCrlf);
    input(u"right", u"AnswerYesNo", name + u"Ext", u"10", n.ext, {});
  }
}

bool OneInputNumbers() { return GetWebConfig(u"globalTelNoDisp", 1).ToInteger() == 0; }

void NumberRow(Text& out, const PhoneKind& kind, TextView marker, NumberSpec row) {
  row.oneInput = OneInputNumbers();
  RowHead(out, marker,
          Caption(kind.name, row.oneInput ? kind.oneInputCaption : kind.twoInputCaption));
  Line(out, kCell);
  Line(out, kNestedTable);
  Line(out, u"            <tr>");
  NumberInputs(out, row);
  Line(out, u"            </tr>");
  Line(out, u"        </table>");
  Line(out, kCellEnd);
  Line(out, kPersonRowEnd);
}

void PhoneBlock(FormObject& self, Text& out, const PhoneKind& kind, TextView marker,
                const NumberSpec& row, TextView typeMarker, const Text& typeList,
                std::int32_t type) {
  NumberRow(out, kind, marker, row);
  TypeBlock(self, out, {kind.typeName, kind.typeName, kind.typeCaption, typeMarker, {}}, typeList,
            type);
}

}  // namespace vexlan256::forms
