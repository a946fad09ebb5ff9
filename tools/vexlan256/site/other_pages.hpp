// The report pages, and the render page that checks a report
// link before it is used.
#pragma once

#include <map>
#include <string>

#include "vexlan256/text.hpp"

namespace httplib {
class Server;
}

namespace vexlan256::site {

void MountOtherPages(httplib::Server& server, const Text& connection);

// Checks a render page's query text (in its order, still URL-encoded) against the hash
// key: every value needs its checksum, date parts must agree with their date, ParamCount
// must be there, and the link's signature must cover `renderPage` (the page's name, as
// the report names it), the report, the page and every pair. Empty when the link is
// sound, else which check failed; `values` receives the checked values by name.
std::string VerifyRenderQuery(const std::string& renderPage, const std::string& query,
                              const Text& hashKey, std::map<std::string, std::string>* values);

}  // namespace vexlan256::site
