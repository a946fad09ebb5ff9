// The quick details form: the person rows for the details still missing, every one
// marked mandatory, none locked.
#include "contacts/forms/rows.hpp"
#include "core/text_helpers.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

namespace {

constexpr TextView kMarker = u"         *";

// "FALSE" stands for a value that an earlier lookup did not find.
bool Known(const Text& v) { return !v.empty() && ToUpperAscii(v) != u"FALSE"; }
// The fax number alone is compared exactly.
bool KnownExactly(const Text& v) { return !v.empty() && v != u"FALSE"; }

}  // namespace

Variant BuildGrabDetails(FormObject& self, BuildGrabDetailsArgs& a) {
  ApplyConnectionString(a.connectionString);

  // Asked when wanted, unless it is to be asked only while missing and is known.
  auto asked = [](std::int16_t details, std::int16_t empty, std::int16_t bit, bool known) {
    return !(HasBit(empty, bit) && known) && HasBit(details, bit);
  };
  auto wanted = [&](std::int16_t bit, bool known) {
    return asked(a.detailsbitwise, a.emptybitwise, bit, known);
  };
  auto wanted1 = [&](std::int16_t bit, bool known) {
    return asked(a.detailsbitwise1, a.emptybitwise1, bit, known);
  };

  Text out;
  auto row = [&](TextView caption, TextView control) {
    Row(out, kMarker, caption, control, kPersonRowEnd);
  };

  if (wanted(2, Known(a.sfTitle)))
    row(Caption(u"Title", u"Title:"), TextInput(kTitlePrefix, a.sfTitle));
  if (wanted(4, Known(a.sfForename)))
    row(Caption(u"Forename", u"Forename(s):"), TextInput(kForenamePrefix, a.sfForename));
  if (wanted(256, Known(a.sfSurname)))
    row(Caption(u"Surname", u"Surname:"), TextInput(kSurnamePrefix, a.sfSurname));
  if (wanted1(2, Known(a.sfSalutation)))
    row(Caption(u"Salutation", u"Salutation:"),
        TextInput(u"<input class=\"AnswerText\" type=\"text\" id=\"salutation\" "
                  u"name=\"salutation\" maxlength=40 size=40 value=\"",
                  a.sfSalutation));
  if (wanted1(4, Known(a.sfHonours)))
    row(Caption(u"Honours", u"Honours:"), TextInput(kHonoursPrefix, a.sfHonours));
  // 11 characters, as on the person form: the mask dd-mmm-yyyy asks for 11, and a box
  // of 10 cannot take the date it asks for.
  if (wanted(64, Known(a.sfDOB)))
    row(Caption(u"DOB", u"Date Of Birth:"), DobControl(u"11", a.sfDOB, {}));
  if (wanted(8, Known(a.sfGender)))
    row(Caption(u"Gender", u"Gender:"), GenderControl(a.sfGender, false));
  if (wanted(128, Known(a.sfEmail))) {
    row(Caption(u"Email", u"Email:"), EmailInput(a.sfEmail, {}));
    TypeBlock(self, out, kPersonEmailType, a.sfEmailTypeList, a.sfEmailType);
  }
  if (wanted(2048, Known(a.sfNINumber)))
    row(Caption(u"NiNumber", u"NI Number:"),
        TextInput(u"<input class=\"AnswerText\" type=\"text\" id=\"NINumber\" "
                  u"name=\"NINumber\" maxlength=10 size=10 value=\"",
                  a.sfNINumber));
  if (wanted(16, Known(a.sfTelNo)))
    PhoneBlock(
        self, out, kTelephone, kMarker,
        {.name = u"Telephone", .stdCode = a.sfTelSTD, .number = a.sfTelNo, .ext = a.sfTelExt},
        kMarker, a.sfTelephoneTypeList, a.sfTelephoneType);
  if (wanted(32, KnownExactly(a.sfFaxNo)))
    PhoneBlock(self, out, kFax, kMarker,
               {.name = u"Fax", .stdCode = a.sfFaxSTD, .number = a.sfFaxNo, .ext = a.sfFaxExt},
               kMarker, a.sfFaxTypeList, a.sfFaxType);
  return Variant(std::move(out));
}

}  // namespace vexlan256::forms
