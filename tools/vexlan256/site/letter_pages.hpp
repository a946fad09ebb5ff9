// The mail merge page (MailMerge's field list, recipients and preview) and the
// development statements (WordDoc's statement of a member's programme).
#pragma once

#include "vexlan256/text.hpp"

namespace httplib {
class Server;
}

namespace vexlan256::site {

void MountLetterPages(httplib::Server& server, const Text& connection);

}  // namespace vexlan256::site
