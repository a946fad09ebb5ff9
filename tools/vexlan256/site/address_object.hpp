// The `address` object the pages work with, and how they show what it reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vexlan256/object.hpp"

namespace httplib {
struct Request;
}

namespace vexlan256::site {

// The host dictionaries of this thread's settings filled from web_text (label set
// `textId`) and web_config, as a host page fills them, so that a form's captions and
// switches cost no statement each. Filled afresh for each request that builds forms: a
// label changed by one request shows in the next.
void FillHostDictionaries(const Text& connection, std::int32_t textId);

// An `address` object with the common members set for this request, the host
// dictionaries filled. Failures are
// trapped into LastError, which then holds failures only (no success traces).
std::shared_ptr<Dispatchable> NewAddress(const Text& connection, const httplib::Request& req);

Text LastError(Dispatchable& a);

// The messages of a text made of parts separated by `separator`, as an HTML list;
// empty when there is none.
std::string MessageList(const Text& text, TextView separator);

}  // namespace vexlan256::site
