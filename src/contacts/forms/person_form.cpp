// The person form: name rows with their locks, the computed salutation, date of birth,
// gender, e-mail, national insurance number, telephone and fax.
#include "contacts/forms/rows.hpp"
#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

namespace {

constexpr TextView kSalutationPrefix =
    u"<input class=\"AnswerText\" type=\"text\" id=\"Salutation\" name=\"Salutation\" "
    u"maxlength=40 size=40 value=\"";
constexpr TextView kNiNumberPrefix =
    u"<input class=\"AnswerText\" type=\"text\" id=\"NINumber\" name=\"NINumber\" maxlength=40 "
    u"size=40 value=\"";

// A person row's marker: the padlock on a locked field, else the mandatory mark.
TextView PersonMarker(bool locked, bool mandatory) {
  return locked ? kPadlock : mandatory ? TextView(u"*") : TextView(u"&nbsp;");
}
TextView LockText(bool locked) { return locked ? kLockText : TextView(); }

}  // namespace

Variant BuildUser(FormObject& self, BuildUserArgs& a) {
  a.readOnly = ToLowerAscii(Trim(a.readOnly)) == u"readonly" ? u" ReadOnly" : u"";
  ApplyConnectionString(a.connectionString);

  Text out;
  out.reserve(4096);  // a whole form is a few kilobytes
  // A person row of a text input, locked when it holds a value and its lock bit is set.
  auto textRow = [&](const Text& value, bool lockBit, bool mandatory, TextView caption,
                     TextView prefix) {
    bool locked = !value.empty() && lockBit;
    Row(out, PersonMarker(locked, mandatory), caption, TextInput(prefix, value, LockText(locked)),
        kPersonRowEnd);
  };
  auto ro = [&](std::int16_t bit) { return HasBit(a.readonlybitwise, bit); };
  auto mand = [&](std::int16_t bit) { return HasBit(a.mandatorybitwise, bit); };
  auto shown = [&](std::int16_t bit) { return HasBit(a.detailsbitwise, bit); };

  if (shown(2)) textRow(a.sfTitle, ro(2), mand(2), Caption(u"Title", u"Title:"), kTitlePrefix);
  if (shown(4))
    textRow(a.sfForename, ro(4), mand(4), Caption(u"Forename", u"Forename(s):"), kForenamePrefix);
  textRow(a.sfSurname, ro(128), true, Caption(u"Surname", u"Surname:"), kSurnamePrefix);

  if (HasBit(a.iAlternateViewBitwise, 1024)) {
    if (a.sSalutation.empty()) {
      Text initials = self.initials(a.sfForename);
      a.sSalutation =
          SqlQuote(self.salutation(a.sfTitle, a.sfSurname, a.sfForename, a.sHonours, initials));
    }
    // The salutation locks on the forenames, not on itself.
    bool locked = !a.sfForename.empty() && HasBit(a.iAlternateROBitwise, 1024);
    Row(out, PersonMarker(locked, HasBit(a.iAlternateMandBitwise, 1024)),
        Caption(u"Salutation", u"Salutation:"),
        TextInput(kSalutationPrefix, a.sSalutation, LockText(locked)), kPersonRowEnd);
  }
  if (HasBit(a.iAlternateViewBitwise, 2048)) {
    bool editableWhileEmpty = HasBit(a.iEditableIfEmptybitwise, 2048) && a.sHonours.empty();
    bool locked =
        HasBit(a.iAlternateROBitwise, 2048) && !a.sfForename.empty() && !editableWhileEmpty;
    Row(out, PersonMarker(locked, HasBit(a.iAlternateMandBitwise, 2048)),
        Caption(u"Honours", u"Honours:"), TextInput(kHonoursPrefix, a.sHonours, LockText(locked)),
        kPersonRowEnd);
  }

  if (shown(64)) {
    bool locked = !a.sfDOB.empty() && ro(64);
    Row(out, PersonMarker(locked, mand(64)), Caption(u"DOB", u"Date Of Birth:"),
        DobControl(u"11", a.sfDOB, LockText(locked)), kPersonRowEnd);
  }
  if (shown(8)) {
    bool locked = !a.sfGender.empty() && ro(8);
    Row(out, PersonMarker(locked, mand(8)), Caption(u"Gender", u"Gender:"),
        GenderControl(a.sfGender, locked), kPersonRowEnd);
  }

  bool emailSwitch =
      GetWebConfig(a.IsPortal ? u"globalPortalEmailUpd" : u"globalEmailUpd", 1).ToInteger() == 1;
  if ((emailSwitch || a.Override || !a.IsUpdate) && !(a.sfCustom && !shown(256))) {
    TextView marker = mand(256) ? u"   *" : u"   &nbsp;";
    if (!a.sfEmail.empty() && ro(256)) {
      marker = kPadlock;
      a.readOnly = u" ReadOnly";
    }
    Row(out, marker, Caption(u"Email", u"Email:"), EmailInput(a.sfEmail, a.readOnly),
        kPersonRowEnd);
    TypeBlock(self, out, kPersonEmailType, a.sfEmailTypeList, a.sfEmailType);
  }

  if (shown(512))
    textRow(a.sfNINumber, ro(512), mand(512), Caption(u"NiNumber", u"NI Number:"), kNiNumberPrefix);

  bool teleSwitch = GetWebConfig(u"globalTeleUpd", 1).ToInteger() == 1;
  // The telephone and the fax: a number row, locked on the number, and its type.
  auto phone = [&](std::int16_t bit, const PhoneKind& kind, const Text& stdCode, const Text& number,
                   const Text& ext, const Text& typeList, std::int32_t type) {
    if (!shown(bit)) return;
    bool locked = !number.empty() && ro(bit);
    PhoneBlock(self, out, kind, PersonMarker(locked, mand(bit)),
               {.name = kind.name,
                .stdCode = stdCode,
                .number = number,
                .ext = ext,
                .lockText = LockText(locked)},
               u"         *", typeList, type);
  };
  if (teleSwitch || a.Override || !a.IsUpdate) {
    phone(16, kTelephone, a.sfTelSTD, a.sfTelNo, a.sfTelExt, a.sfTelephoneTypeList,
          a.sfTelephoneType);
    phone(32, kFax, a.sfFaxSTD, a.sfFaxNo, a.sfFaxExt, a.sfFaxTypeList, a.sfFaxType);
  }
  return Variant(std::move(out));
}

}  // namespace vexlan256::forms
