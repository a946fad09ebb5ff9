// The sample site's pages.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace vexlan256::site {

// Registers every page; `dbPath` is the embedded database the pages use.
void Mount(httplib::Server& server, const std::string& dbPath);

}  // namespace vexlan256::site
