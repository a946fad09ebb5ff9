// The company form: name, e-mail, telephone and fax rows of the person form with the
// company's lock rule and mark scripts, then parent, type, status and head count.
#include "contacts/forms/rows.hpp"
#include "contacts/forms/script_handlers.hpp"
#include "core/text_helpers.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

constexpr TextView kEmailKeyUp =
    u" onKeyUp=\"if (this.value == '') "
    u"{document.getElementById('emailtype_mandatory').innerHTML='';} else "
    u"{document.getElementById('emailtype_mandatory').innerHTML='*';}\"";

std::vector<TextView> CompanyKeyUpHandlers() {
  std::vector<TextView> out;
  for (TextView attribute : {kEmailKeyUp, kTelephone.keyUp, kFax.keyUp}) {
    const std::size_t from = attribute.find(u'"') + 1;
    out.push_back(attribute.substr(from, attribute.size() - from - 1));
  }
  return out;
}

namespace {
constexpr TextView kOrgPadlock =
    u"        <img src=\"../custom/padlock.gif\" border=0 title=\"Read Only\">";

TextView LockText(bool locked) { return locked ? kLockText : TextView(); }
TextView Mark(bool mandatory) { return mandatory ? TextView(u"*") : TextView(u"&nbsp;"); }

// A row of the organisation's own fields (type, status, head count): four-blank cells,
// the marker on a line of its own, and `control` written as given.
void OrgRow(Text& out, bool locked, bool mandatory, TextView caption, TextView control) {
  Line(out, u"<tr>");
  Line(out, u"    <td class=\"Text\">");
  Line(out, locked ? kOrgPadlock : Mark(mandatory));
  Line(out, u"    </td>");
  Line(out, u"    <td class=\"Text\">");
  Put(out, caption, u"&nbsp;&nbsp;", kCrlf);
  Line(out, u"    </td>");
  Line(out, u"    <td class=\"Text\">");
  Put(out, control);
  Line(out, u"    </td>");
  Line(out, u"</tr>");
}

}  // namespace

Variant BuildCompany(FormObject& self, BuildCompanyArgs& a) {
  a.readOnly = ToLowerAscii(Trim(a.readOnly)) == u"readonly" ? u" ReadOnly" : u"";
  ApplyConnectionString(a.connectionString);

  auto ro = [&](std::int16_t bit) { return HasBit(a.readonlybitwise, bit); };
  auto mand = [&](std::int16_t bit) { return HasBit(a.mandatorybitwise, bit); };
  auto shown = [&](std::int16_t bit) { return HasBit(a.detailsbitwise, bit); };
  // Locked by its bit, except a mandatory field that is still empty.
  auto locked = [&](std::int16_t bit, const Text& value) {
    return ro(bit) && !(mand(bit) && value.empty());
  };

  Text out;
  {
    bool lock = locked(128, a.sfCompanyName);
    Row(out, lock ? kPadlock : TextView(u"*"),
        GetWebText(u"Update", u"CompanyNameLabel", u"Company/Organisation Name:").ToTextOrEmpty(),
        TextInput(u"<input class=\"AnswerText\" type=\"text\" id=\"CompanyName\" "
                  u"name=\"CompanyName\" maxlength=40 size=40 value=\"",
                  a.sfCompanyName, LockText(lock)),
        kPersonRowEnd);
  }

  bool emailSwitch = GetWebConfig(u"globalEmailUpd", 1).ToInteger() == 1;
  if ((emailSwitch || a.Override || !a.IsUpdate) && !(a.sfCustom && !shown(256))) {
    bool lock = locked(256, a.sfEmail);
    if (lock) a.readOnly = u" ReadOnly";
    Text tail = a.readOnly;
    tail += kEmailKeyUp;
    Row(out, lock ? kPadlock : Mark(mand(256)), Caption(u"Email", u"Email:"),
        EmailInput(a.sfEmail, tail), kPersonRowEnd);
    TypeBlock(self, out,
              {u"EmailType",
               u"EmailType",
               u"Email Type",
               u"         <span id=\"emailtype_mandatory\"></span>",
               {}},
              a.sfEmailTypeList, a.sfEmailType);
  }

  // The telephone and the fax: a number row under the company lock rule, its extension
  // left out by `noExtensionBit`, and its type row with the mark span.
  auto phone = [&](std::int16_t bit, std::int16_t noExtensionBit, const PhoneKind& kind,
                   const Text& stdCode, const Text& number, const Text& ext, const Text& typeList,
                   std::int32_t type) {
    if (!shown(bit)) return;
    bool lock = locked(bit, number);
    PhoneBlock(self, out, kind, lock ? kPadlock : Mark(mand(bit)),
               {.name = kind.name,
                .stdCode = stdCode,
                .number = number,
                .ext = ext,
                .lockText = LockText(lock),
                .numberKeyUp = kind.keyUp,
                .withExtension = !shown(noExtensionBit)},
               kind.typeSpan, typeList, type);
  };
  bool teleSwitch = GetWebConfig(u"globalTeleUpd", 1).ToInteger() == 1;
  if (teleSwitch || a.Override || !a.IsUpdate) {
    phone(16, 512, kTelephone, a.sfTelSTD, a.sfTelNo, a.sfTelExt, a.sfTelephoneTypeList,
          a.sfTelephoneType);
    phone(32, 8, kFax, a.sfFaxSTD, a.sfFaxNo, a.sfFaxExt, a.sfFaxTypeList, a.sfFaxType);
  }

  if (shown(64) && a.showParent == 1) {
    // The parent is shown, never edited, here.
    Line(out, u"<tr>");
    Line(out, u"   <td class=\"Text\">");
    Put(out, u"   ", kPadlock, kCrlf);
    Line(out, u"   </td>");
    Line(out, u"   <td class=\"Text\">");
    Put(out, Caption(u"OrgParentTitle", u"Parent"), u"&nbsp;&nbsp;", kCrlf);
    Line(out, u"   </td>");
    Line(out, u"   <td class=\"Text\">");
    Put(out,
        u"   <input type=\"text\" readonly class=\"AnswerText\" id=parent name=parent value=\"",
        HtmlEncode(a.sfParentName), u"\">", kCrlf);
    Line(out, u"   </td>");
    Line(out, kIndentedRowEnd);
  }
  Put(out, u"   <input type=\"hidden\" id=\"parentref\" name=\"parentref\" value=\"",
      Num(a.ParentRef), u"\">", kCrlf);

  // Type and status: the list, or a read-only text when there is no list to choose
  // from or the field is locked; `attributes` follow the read-only text's name.
  auto orgList = [&](std::int16_t bit, std::int16_t lockBit, TextView caption,
                     TextView captionDefault, TextView textName, TextView attributes,
                     const Text& shownText, const Text& list, std::int32_t ref,
                     TextView selectName) {
    if (!shown(bit)) return;
    bool lock = list.empty() || ro(lockBit);
    Text captionText = Caption(caption, captionDefault);
    Text control;
    if (lock)
      Put(control, u"<input type=\"text\" class=\"AnswerText\" readonly id=", textName, u" name=",
          textName, attributes, u" value=\"", HtmlEncode(shownText), u"\">", kCrlf);
    else
      control = TypeList(self, list, ref, selectName);
    OrgRow(out, lock, mand(lockBit), captionText, control);
  };
  orgList(2, 2, u"OrgTypeTitle", u"Type", u"otype", a.readOnly, a.sfOrgType, a.sfOrgTypeList,
          a.sfOrgTypeRef, u"OrgType");
  orgList(2048, 4, u"OrgStatusTitle", u"Status", u"osts", {}, a.sfOrgSts, a.sfOrgStsList,
          a.sfOrgStsRef, u"OrgStatus");
  if (shown(4096)) {
    // The head count is editable only when its bit is set: the bit works the other way.
    bool lock = !ro(1024);
    Text caption = Caption(u"OrgHeadCount", u"Head Count");
    Text control = u"<input type=\"text\" class=\"AnswerText\" id=oHeadCount ";
    Put(control, LockText(lock), u" name=oHeadCount value=\"", HtmlEncode(Num(a.iHeadCount)),
        u"\">", kCrlf);
    OrgRow(out, lock, mand(64), caption, control);
  }
  return Variant(std::move(out));
}

}  // namespace vexlan256::forms
