// The inline event handlers of the forms whose texts a page's script policy must allow,
// for a site that hashes them without the form builders.
#pragma once

#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256::forms {

// The texts of the company form's onKeyUp handlers (the e-mail, telephone and fax mark
// scripts), as a page's script policy must allow them.
std::vector<TextView> CompanyKeyUpHandlers();

}  // namespace vexlan256::forms
