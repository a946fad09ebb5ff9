// The person page: a person's details in the library's person form (BuildUser), read-only.
#pragma once

#include "vexlan256/text.hpp"

namespace httplib {
class Server;
}

namespace vexlan256::site {

// GET /person?person=N.
void MountPersonPage(httplib::Server& server, const Text& connection);

}  // namespace vexlan256::site
