// Host dictionaries filled with every caption and switch the forms read, so that a
// form is built without a database; and a FormObject whose name formats are fakes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "contacts/forms/forms.hpp"
#include "vexlan256/settings.hpp"

namespace forms_test {

using namespace vexlan256;

// A fragment written with line feeds, as the CRLF text the forms emit.
inline Text Html(std::string_view utf8) { return ReplaceAll(FromUtf8(utf8), u"\n", u"\r\n"); }

// Swaps test dictionaries into the thread's settings before each test and puts the earlier
// settings back afterwards. A test changes a switch or caption through Config or Label, passes
// object to a form builder, then reads what the fakes recorded. gtest creates a new fixture for
// each test, so maps and records do not carry over.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = ThreadSettings::Current();
    // Copied before the first write below, so that TearDown can put back the flags and the
    // dictionaries together.
    saved_ = s;
    s.SysDebug = false;
    s.OnErrorOnly = false;
    s.TextID = 1;
    // Switch values are texts, even the numeric ones, so an override passes u"0" and not the
    // number 0.
    config = {
        {u"globalShowLabel", Variant(u"False")},     {u"globalLabelsMyIPOnly", Variant(u"False")},
        {u"globalLablesIPAddress", Variant(u"")},    {u"globalEnablePaf", Variant(u"False")},
        {u"globalDisplayAsReadOnly", Variant(u"0")}, {u"globalTelNoDisp", Variant(u"1")},
        {u"globalEmailUpd", Variant(u"1")},          {u"globalTeleUpd", Variant(u"1")},
        {u"globalPortalEmailUpd", Variant(u"1")}};
    // Each caption as a site whose label table holds the default texts shows it.
    const char16_t* general[][2] = {{u"Display Name", u"Display Name:"},
                                    {u"DisplayName", u"Display Name:"},
                                    {u"Differentiator", u"Differentiator:"},
                                    {u"Address1", u"Address:"},
                                    {u"Address2", u"[/BLANK]"},
                                    {u"Address3", u"[/BLANK]"},
                                    {u"Town", u"Town"},
                                    {u"County", u"County"},
                                    {u"PostCode", u"PostCode"},
                                    {u"Country", u"Country"},
                                    {u"NoCountryList", u"[Not Specified]"},
                                    {u"LocType", u"Location Type"},
                                    {u"MainLocation", u"Main Location:"},
                                    {u"LocationComments", u"Comments:"},
                                    {u"PAFText", u"Please enter the house number and postcode."},
                                    {u"PAFButton", u"<input id=\"PafButton\" type=\"Button\">"},
                                    {u"Title", u"Title:"},
                                    {u"Forename", u"Forename(s):"},
                                    {u"Surname", u"Surname:"},
                                    {u"Salutation", u"Salutation:"},
                                    {u"Honours", u"Honours:"},
                                    {u"DOB", u"Date Of Birth:"},
                                    {u"DOBMask", u"(dd-mmm-yyyy)"},
                                    {u"Gender", u"Gender:"},
                                    {u"GenderMale", u"Male"},
                                    {u"GenderFemale", u"Female"},
                                    {u"Email", u"Email:"},
                                    {u"EmailType", u"Email Type"},
                                    {u"EmailDefault", u"Default Email:"},
                                    {u"NiNumber", u"NI Number:"},
                                    {u"Telephone", u"Tel STD/Number:"},
                                    {u"Extension", u"Ext:"},
                                    {u"TelephoneType", u"Telephone Type"},
                                    {u"Fax", u"Fax STD/Number:"},
                                    {u"FaxType", u"Fax Type"},
                                    {u"OrgParentTitle", u"Parent"},
                                    {u"OrgTypeTitle", u"Type"},
                                    {u"OrgStatusTitle", u"Status"},
                                    {u"OrgHeadCount", u"Head Count"},
                                    {u"TelephoneDefault", u"Default Number:"},
                                    {u"PhoneType", u"Telephone Type"}};
    // The caption name is wrapped on both sides: "Title" is stored under "GeneralTitle1". "Display
    // Name" and "DisplayName" therefore make two separate keys.
    for (auto& g : general) labels[Text(u"General") + g[0] + u"1"] = Variant(Text(g[1]));
    // This key has no "General" prefix, so Label cannot replace it; a test has to change labels
    // itself and then call Apply.
    labels[u"UpdateCompanyNameLabel1"] = Variant(u"Company/Organisation Name:");
    Apply();
  }
  // gtest also runs this after a fatal assertion has ended the test body, so a failing test does
  // not leave its dictionaries in the settings.
  void TearDown() override { ThreadSettings::Current() = saved_; }

  // Hands the current maps to the thread's settings (call again after changing them).
  void Apply() {
    auto& s = ThreadSettings::Current();
    // Both dictionaries are replaced on each call, even when only one of the maps has changed.
    s.WebConfigDictionary = std::make_shared<MapDictionary>(config);
    s.ShowTextDictionary = std::make_shared<MapDictionary>(labels);
  }
  // Adds the name or overwrites its value, and applies it at once, so it must run before the form
  // is built.
  void Config(const Text& name, Variant v) {
    config[name] = std::move(v);
    Apply();
  }
  // Takes the bare caption name: Label(u"Title", ...) writes the key "GeneralTitle1".
  void Label(const Text& label, const Text& text) {
    labels[u"General" + label + u"1"] = Variant(text);
    Apply();
  }

  // This member and includePaf stand before object because members are initialised in declaration
  // order and object's initialiser uses both.
  Text lastError;
  bool includePaf = true;
  // The fakes capture this and use members declared further down, so they must not be called
  // before the fixture is fully constructed.
  forms::FormObject object{lastError, includePaf,
                           [this](TextView f) {
                             initialsOf = Text(f);
                             // The same initials come back for any name, so a test can recognise
                             // them in salutationArgs.
                             return Text(u"J.P");
                           },
                           [this](TextView t, TextView s, TextView f, TextView h, TextView i) {
                             // Joined with bars so that one comparison checks the values and their
                             // order; an empty part still shows, as "||".
                             salutationArgs = Text(t) + u"|" + Text(s) + u"|" + Text(f) + u"|" +
                                              Text(h) + u"|" + Text(i);
                             return salutation;
                           }};
  Text initialsOf;
  Text salutationArgs;
  // The apostrophe lets a test see whether a computed salutation has been escaped.
  Text salutation = u"Mr O'Neil";

  std::map<Text, Variant> config;
  std::map<Text, Variant> labels;

 private:
  ThreadSettings saved_;
};

}  // namespace forms_test
