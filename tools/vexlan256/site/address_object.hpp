// The `address` object the pages work with, and how they show what it reports.
#pragma once

#include <memory>
#include <string>

#include "vexlan256/object.hpp"

namespace httplib {
struct Request;
}

namespace vexlan256::site {

// An `address` object with the common members set for this request. Failures are
// trapped into LastError, which then holds failures only (no success traces).
std::shared_ptr<Dispatchable> NewAddress(const Text& connection, const httplib::Request& req);

Text LastError(Dispatchable& a);

// The messages of a text made of parts separated by `separator`, as an HTML list;
// empty when there is none.
std::string MessageList(const Text& text, TextView separator);

}  // namespace vexlan256::site
