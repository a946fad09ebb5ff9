// The organisation pages: the organisation page (BuildCompany) and its save, new
// organisations and contacts, and the label-administration switch.
#pragma once

#include <string>

#include "vexlan256/text.hpp"

namespace httplib {
class Server;
}  // namespace httplib

namespace vexlan256::site {

void MountOrganisationPages(httplib::Server& server, const Text& connection);

// The index's organisation list.
std::string OrganisationSection(const Text& connection);

}  // namespace vexlan256::site
