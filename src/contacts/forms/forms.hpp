// The contact form builders: HTML fragments for the host's form tables.
#pragma once

#include <functional>

#include "vexlan256/address_args.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::forms {

// What the builders use of the `address` object they run on: its LastError (written
// by the type list and the e-mail field), its script-include flag, and the name
// formats that the person form computes a salutation with.
struct FormObject {
  Text& LastError;
  bool& IncludePafScript;
  std::function<Text(TextView forenames)> initials;
  std::function<Text(TextView title, TextView surname, TextView forenames, TextView honours,
                     TextView initials)>
      salutation;
};

Variant BuildAddress(FormObject& self, BuildAddressArgs& a);
Variant AddressDropDownList(FormObject& self, AddressDropDownListArgs& a);
Text BuildEmail(FormObject& self, BuildEmailArgs& a);
Variant BuildUser(FormObject& self, BuildUserArgs& a);
Variant BuildCompany(FormObject& self, BuildCompanyArgs& a);
Variant BuildGrabDetails(FormObject& self, BuildGrabDetailsArgs& a);
Variant BuildTelephone(FormObject& self, BuildTelephoneArgs& a);

}  // namespace vexlan256::forms
