// The address form: rows, country list, type list, main-location tick, comments, the
// address's hidden fields with the validation list, and the postcode-lookup wiring.
#include "contacts/forms/query.hpp"
#include "contacts/forms/rows.hpp"
#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

namespace {

constexpr TextView kTextPrefix = u"<input class=\"AnswerText\" type=\"text\" id=\"";

// One text row of the address form.
struct AddressField {
  std::int16_t bit;  // 0: always shown and mandatory (address line 1)
  TextView name;     // id, name and validation entry name
  TextView label;
  TextView captionDefault;
  bool hiddenWhenNotShown;
  Text BuildAddressArgs::*value;
};

// In output order (the postcode comes before the country although its bit is higher).
constexpr AddressField kFields[] = {
    {4, u"DisplayName", u"Display Name", u"Display Name:", true, &BuildAddressArgs::sfDisplayName},
    {8, u"Differentiator", u"Differentiator", u"Differentiator:", true,
     &BuildAddressArgs::sfDifferentiator},
    {0, u"Add1", u"Address1", u"Address:", false, &BuildAddressArgs::sfAdd1},
    {16, u"Add2", u"Address2", u"", true, &BuildAddressArgs::sfAdd2},
    {32, u"Add3", u"Address3", u"", true, &BuildAddressArgs::sfAdd3},
    {64, u"Town", u"Town", u"Town", false, &BuildAddressArgs::sfTown},
    {128, u"County", u"County", u"County", false, &BuildAddressArgs::sfCounty},
    {512, u"Postcode", u"PostCode", u"PostCode", false, &BuildAddressArgs::sfPostcode},
    {256, u"Country", u"Country", u"Country", false, &BuildAddressArgs::sfCountry},
};

void AddEntry(Text& list, TextView name, TextView caption) { Put(list, name, u",", caption, u"|"); }

// The value of a row that is not shown, carried in the form; no line break after it.
void HiddenCarrier(Text& out, TextView name, TextView value) {
  Put(out, u"<input type=\"hidden\" id=\"", name, u"\" name=\"", name, u"\" value=\"",
      HtmlEncode(value), u"\">");
}

Text Marker(bool mandatory) { return mandatory ? Text(u"*") : Text(u"&nbsp;"); }

Text FieldControl(const AddressField& f, const Text& value, TextView readOnlyAttr) {
  if (f.bit == 512)
    return TextInput(
        u"<input class=\"AnswerMoney\" type=\"text\" id=\"PostCode\" name=\"Postcode\" "
        u"maxlength=15 size=40 value=\"",
        value);
  Text prefix(kTextPrefix);
  Put(prefix, f.name, u"\" name=\"", f.name, u"\" maxlength=40 size=40 value=\"");
  return TextInput(prefix, value, f.bit == 4 ? readOnlyAttr : TextView());
}

void CountryRow(Text& out, Text& validation, BuildAddressArgs& a) {
  if (a.sfCountryRef.empty())
    a.sfCountryRef =
        LookupValue(
            u"SELECT l.lookup_ref AS lr FROM lookup l, lookup_type lt WHERE l.lookup_type_ref = "
            u"lt.lookup_type_ref AND lt.lookup_type_code = 'CTRY' AND l.lookup_code = 'UK'")
            .ToText();
  LookupRows rows(
      u"SELECT isNull(l.lookup_full_desc, '') AS lfd, l.lookup_ref AS lr FROM lookup l, "
      u"lookup_type lt WHERE l.lookup_type_ref = lt.lookup_type_ref AND lt.lookup_type_code = "
      u"'CTRY' AND (l.valid_to is null OR l.valid_to > getdate()) ORDER BY l.lookup_full_desc");
  if (rows->Eof()) return;
  bool mandatory = HasBit(a.mandatorybitwise, 1024);
  Text caption = Caption(u"Country", u"Country");
  if (mandatory) AddEntry(validation, u"Cref", caption);
  Text control = u"     <select name=\"Cref\" id=\"Cref\" class=\"AnswerText\">";
  if (!mandatory)
    Put(control, u"<option value=\"-1\">", Caption(u"NoCountryList", u"[Not Specified]"),
        u"</option>");
  for (; !rows->Eof(); rows->MoveNext()) {
    Text ref = rows->Field(u"lr").ToText();
    Put(control, u"<option value=\"", ref, u"\"", ref == a.sfCountryRef ? u" selected" : u"", u">",
        GetWebText(u"Lookup", ref, rows->Field(u"lfd").ToText()).ToTextOrEmpty(), u"</option>",
        kCrlf);
  }
  Put(control, u"     </select>");
  Row(out, Marker(mandatory), caption, control, kIndentedRowEnd);
}

void PafScript(Text& out, FormObject& self, TextView prefix) {
  if (self.IncludePafScript) {
    Line(out,
         u"<script src=\"../common/paf.js\" language=\"JavaScript\" "
         u"type=\"text/javascript\"></script>");
    self.IncludePafScript = false;
  }
  Line(out, u"<script onerror=\"null\" language=\"JavaScript\">");
  Put(out, u"        prefix = '", prefix, u"';", kCrlf);
  Line(out, u"");
  Line(out, u"       //get the form object");
  Line(out, u"        myForm=getFormName(prefix);");
  Line(out, u"");
  Line(out, u"        //prepare the address information");
  Line(out, u"        prepareAddressForPaf('', myForm);");
  Line(out, u"");
  Line(out,
       u"       //setAddressValuesForPaf(prefix, myForm, '', '', '13 The Road', '', '', "
       u"'Surbiton', 'Surrey', 'KT1 2NU', 'Germany');");
  Line(out, u"       //clearAddressForPaf(prefix, myForm);");
  Line(out, u"</script>");
}

}  // namespace

Variant BuildAddress(FormObject& self, BuildAddressArgs& a) {
  ApplyConnectionString(a.connectionString);
  bool paf = GetWebConfig(u"globalEnablePaf", 4).ToBoolean();
  TextView readOnlyAttr =
      GetWebConfig(u"globalDisplayAsReadOnly", 1).ToInteger() == 1 ? u"" : u" ReadOnly";

  Text out;
  out.reserve(4096);  // a whole form is a few kilobytes
  Text validation;
  if (paf) {
    Line(out, u"<tr>");
    Line(out, u"   <td class=\"Text\" colspan=3>");
    Line(out, Caption(u"PAFText",
                      u"Please enter the house number into address line 1 and the postcode "
                      u"and click 'find address'."));
    Line(out, Caption(u"PAFButton",
                      u"<div align=center><input class=\"AnswerButton\" id=\"PafButton\" "
                      u"name=\"PafButton\" value=\"Find Address\" type=\"Button\" "
                      u"onclick=\"javascript: openPafWindow(this);\"></div>"));
    Line(out, u"   </td>");
    Line(out, kIndentedRowEnd);
  }

  for (const AddressField& f : kFields) {
    const Text& value = a.*f.value;
    if (f.bit == 0) {
      // Address line 1: always shown, always mandatory, its entry after the row.
      Text caption = Caption(f.label, f.captionDefault);
      Line(out, u"<tr>");
      Line(out, u"   <td class=\"Text\">*</td>");
      Put(out, u"   <td class=\"Text\">", caption, u"&nbsp;&nbsp;", u"   </td>", kCrlf);
      ControlCell(out, FieldControl(f, value, readOnlyAttr));
      Line(out, kIndentedRowEnd);
      AddEntry(validation, f.name, caption);
      continue;
    }
    if (!HasBit(a.detailsbitwise, f.bit)) {
      if (f.hiddenWhenNotShown) HiddenCarrier(out, f.name, value);
      continue;
    }
    bool mandatory = HasBit(a.mandatorybitwise, f.bit);
    Text caption;
    if (f.bit == 4) {
      // The display name's entry reads its caption under another label.
      if (mandatory) AddEntry(validation, f.name, Caption(u"DisplayName", u"Display Name:"));
      caption = Caption(f.label, f.captionDefault);
    } else {
      caption = Caption(f.label, f.captionDefault);
      if (mandatory) AddEntry(validation, f.name, caption);
    }
    Row(out, Marker(mandatory), caption, FieldControl(f, value, readOnlyAttr), kIndentedRowEnd);
  }

  if (HasBit(a.detailsbitwise, 1024)) CountryRow(out, validation, a);

  TypeBlock(self, out, {u"LocType", u"LocType", u"Location Type", u"         *"},
            a.sfAddressTypeList, a.sfDefaultAddrssType);

  if (a.sfShowMain) {
    Text control;
    if (ToUpperAscii(a.sfMain) == u"Y") {
      Put(control, u"     ", kTick, kCrlf);
      Line(control, u"     <input type=\"hidden\" id=\"main_loc\" name=\"main_loc\" value=\"Y\">");
    } else {
      Line(control,
           u"     <input type=\"checkbox\" class=\"AnswerCheckBox\" id=\"main_loc\" "
           u"name=\"main_loc\" value=\"Y\">");
    }
    Row(out, u"         ", Caption(u"MainLocation", u"Main Location:"), control, kIndentedRowEnd);
  } else {
    Put(out, u"     <input type=\"hidden\" id=\"main_loc\" name=\"main_loc\" value=\"",
        HtmlEncode(a.sfMain), u"\">", kCrlf);
  }

  if (HasBit(a.detailsbitwise, 2048)) {
    bool mandatory = HasBit(a.mandatorybitwise, 2048);
    Text caption = Caption(u"LocationComments", u"Comments:");
    if (mandatory) AddEntry(validation, u"Comm", caption);
    RowHead(out, Marker(mandatory), caption, u"   <td class=\"Text\" valign=\"top\">");
    Line(out, u"   <td class=\"Text\">");
    Put(out, u"       <textarea rows=\"4\" class=\"AnswerText\" id=\"Comm\" name=\"Comm\">",
        HtmlEncode(a.sfComments), u"</textarea>", kCrlf);
    Line(out, u"   </td>");
    Line(out, u"</tr>");
  }

  HiddenField(out, u"EntityType", a.sfEntityType);
  HiddenField(out, u"SysRef", Num(a.sfSysRef));
  HiddenField(out, u"LocRef", Num(a.sfLocRef));
  HiddenField(out, u"AddValidate", validation);

  if (paf) PafScript(out, self, a.sfPafPrefix);
  return Variant(std::move(out));
}

}  // namespace vexlan256::forms
