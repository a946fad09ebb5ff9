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
// key: every value needs its checksum, date parts must agree with their date, and
// ParamCount must be there. Empty when the link is sound, else what is wrong; `values`
// receives the checked values by name.
std::string VerifyRenderQuery(const std::string& query, const Text& hashKey,
                              std::map<std::string, std::string>* values);

}  // namespace vexlan256::site
