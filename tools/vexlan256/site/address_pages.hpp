// The address pages: the edit form (BuildAddress) and the save page (AmmendLocation).
#pragma once

#include "vexlan256/text.hpp"

namespace httplib {
class Server;
}

namespace vexlan256::site {

// GET /address?person=N and POST /address/save.
void MountAddressPages(httplib::Server& server, const Text& connection);

}  // namespace vexlan256::site
