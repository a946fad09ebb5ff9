// The telephone field: a small table for one stored or new telephone or fax number.
#include <vector>

#include "contacts/forms/rows.hpp"
#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

namespace {

std::vector<Text> Split(TextView s, char16_t sep) {
  std::vector<Text> parts(1);
  for (char16_t c : s) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace

Variant BuildTelephone(FormObject& self, BuildTelephoneArgs& a) {
  ApplyConnectionString(a.connectionString);
  // Appended to ids and names: encoded so that it cannot leave the attribute.
  const Text d = HtmlEncode(a.HTMLNameDifferentiator);

  Text typeCode;
  std::vector<Text> parts;  // dialling code, number, extension, main flag
  if (a.IsNew) {
    typeCode = LookupValue(u"SELECT lookup_code FROM lookup WHERE lookup_ref = " + Num(a.AddType))
                   .ToText();
    parts = Split(u"|||" + a.IsMain, u'|');
  } else {
    typeCode = LookupValue(
                   u"SELECT l.lookup_code AS lookup_code FROM lookup l, telephone t WHERE "
                   u"l.lookup_ref = t.type AND t.telephone_ref =" +
                   Num(a.TelephoneRef))
                   .ToText();
    parts = Split(LookupValue(u"SELECT isNull(std_code,'') + '|' + isNull(number,'') + '|' +  "
                              u"isNull(extension,'') + '|' +  isNull(main_number,'') FROM "
                              u"telephone WHERE telephone_ref = " +
                              Num(a.TelephoneRef))
                      .ToText(),
                  u'|');
  }
  // No telephone record: nothing to split into the four parts.
  if (parts.size() < 4) Raise(err::SubscriptOutOfRange);

  Text out;
  Line(out, u"<table>");
  bool oneInput = OneInputNumbers();
  bool fax = ToUpperAscii(typeCode.substr(0, 3)) == u"FAX";
  const PhoneKind& kind = fax ? kFax : kTelephone;
  Text caption = Caption(kind.name, oneInput ? kind.oneInputCaption : kind.twoInputCaption);
  // The inputs keep the telephone's names for a fax number too.
  NumberSpec row{.name = u"Telephone",
                 .suffix = d,
                 .stdCode = parts[0],
                 .number = parts[1],
                 .ext = parts[2],
                 .oneInput = oneInput};
  Line(out, u"<tr>");
  Put(out, u"   <td class=\"Text\">", caption, u"&nbsp;&nbsp;", u"   </td>", kCrlf);
  constexpr TextView kNestedTable =
      u"        <table border=0 cellpadding=0 cellspacing=0 width=100%>";
  if (oneInput) {
    Put(out, u"   <td class=\"Text\">", kNestedTable, kCrlf);
  } else {
    Line(out, u"   <td class=\"Text\">");
    Line(out, kNestedTable);
  }
  Line(out, u"            <tr>");
  NumberInputs(out, row);
  Line(out, u"            </tr>");
  if (oneInput) {
    Put(out, u"        </table>", u"   </td>", kCrlf);
  } else {
    Line(out, u"        </table>");
    Line(out, u"   </td>");
  }
  Line(out, u"</tr>");

  if (a.mainTurnOffTickBoxOption) {
    // Always the default number, whatever the stored flag says.
    Put(out, u"<input type=\"hidden\" id=\"main", d, u"\" name=\"main", d, u"\" value=\"Y\">",
        kCrlf);
    HiddenField(out, u"TelType" + d, Num(a.AddType));
  } else {
    Line(out, u"<tr>");
    Put(out, u"<td class=\"Text\" align=left>", Caption(u"TelephoneDefault", u"Default Number:"),
        u"&nbsp;&nbsp;</td>", kCrlf);
    Line(out, u" <td class=\"Text\" align=left>");
    if (ToUpperAscii(parts[3]) == u"Y") {
      Put(out, u" ", kTick, kCrlf);
      Line(out, u" <input type=\"hidden\" id=\"main\" name=\"main\" value=\"Y\">");
    } else {
      Line(out, u" <input type=\"checkbox\" id=\"main\" name=\"main\" value=\"Y\">");
    }
    Line(out, u" </td>");
    // The type row opens inside the default-number row, as existing pages expect.
    TypeBlock(self, out,
              {.name = u"TelType",
               .label = u"PhoneType",
               .captionDefault = u"Telephone Type",
               .twoColumn = true},
              a.sfEmailTypeList, a.AddType);
    Line(out, u"</tr>");
  }
  Line(out, u"</table>");
  return Variant(std::move(out));
}

}  // namespace vexlan256::forms
