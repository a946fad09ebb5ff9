// The people pages: the paged list with its search box, the person page (BuildUser,
// BuildEmail, one BuildTelephone per number) and its save, telephone numbers, the quick
// details page (BuildGrabDetails) and new people (with a duplicate check).
#pragma once

#include <string>

#include "vexlan256/text.hpp"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace vexlan256::site {

void MountPeoplePages(httplib::Server& server, const Text& connection);

// The index's people section: search box, one page of the list, page links.
std::string PeopleSection(const Text& connection, const httplib::Request& req);

}  // namespace vexlan256::site
