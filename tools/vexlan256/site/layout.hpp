// What every page of the sample site shares: the page frame, encoding, number
// parsing and the site's asset directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "vexlan256/text.hpp"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vexlan256::site {

// HTML-encoded UTF-8.
std::string Html(TextView t);
std::string Html(const std::string& utf8);

// A whole page around `body`; `title` is plain text.
std::string Page(const std::string& title, const std::string& body);
void SendPage(httplib::Response& res, const std::string& title, const std::string& body,
              int status = 200);

// A whole decimal number that fits 32 bits (a leading minus allowed), else nothing.
std::optional<std::int32_t> ParseNumber(const std::string& s);

// Runs a page's body; a failure the library raised becomes an error page.
void Guarded(httplib::Response& res, const std::function<void()>& body);

// The directory of the site's static files: $VEXLAN256_SITE_DIR, the source tree's
// site/, or the installed share directory; empty when none is found.
std::string SiteDirectory();

}  // namespace vexlan256::site
