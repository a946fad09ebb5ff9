// What every page of the sample site shares: the page frame, encoding, number
// parsing and the site's asset directory.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "vexlan256/text.hpp"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace vexlan256 {
class Error;
}

namespace vexlan256::site {

// HTML-encoded UTF-8.
std::string Html(TextView t);
std::string Html(const std::string& utf8);

// A whole page around `body`; `title` is plain text.
std::string Page(const std::string& title, const std::string& body);
void SendPage(httplib::Response& res, const std::string& title, const std::string& body,
              int status = 200);

// UTF-8 text for a URL's query: letters, digits and -._~ as they are, the rest %XX.
std::string UrlEncode(const std::string& s);

// A whole decimal number that fits 32 bits (a leading minus allowed), else nothing.
std::optional<std::int32_t> ParseNumber(const std::string& s);

// Runs a page's body; a failure the library raised becomes an error page with a plain
// message, its details go to the server's log.
void Guarded(httplib::Response& res, const std::function<void()>& body);

// The error page for a failure the library raised while `what` was done: 503 while the
// database is locked (error 1222), else 500; the library's own text goes to the log only.
constexpr std::int32_t kLocked = 1222;
void SendFailure(httplib::Response& res, const Error& e, const std::string& what);

// An error page: the status, a plain message and a way back (the previous page keeps
// what the user typed).
void SendError(httplib::Response& res, int status, const std::string& message);

// A failure the library raised, as a page's paragraph: "`what` failed:" and its
// description; the number and source go to the log. The page then answers with 500.
std::string Plain(const Error& e, const std::string& what);

// A line for the server's log (standard error), with the time.
void Log(const std::string& what);

// A POST handler whose form body may be larger than the HTTP library's own limit for
// form posts; bodies above kMaxPost are refused with a 413 page.
constexpr std::size_t kMaxPost = 1 << 20;
using FormHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
void PostForm(httplib::Server& server, const std::string& pattern, FormHandler handler);

// A text as an SQL literal (apostrophes doubled, in apostrophes); Null when empty.
Text SqlText(TextView t);

// A posted value as UTF-16 text; a posted number (absent: 0; not a number: nothing).
Text Posted(const httplib::Request& req, const char* name);
std::optional<std::int32_t> PostedNumber(const httplib::Request& req, const char* name);

// Every value longer than its column (in the database's own column sizes), each named
// by its caption on a line of its own: "Town is too long: at most 100 characters (you
// typed 140).". Empty when every value fits.
struct LengthCheck {
  const char* column;
  const char* caption;
  TextView value;
};
std::string CheckLengths(const Text& connection, const char* table,
                         std::initializer_list<LengthCheck> fields);
// Messages as an error list, one item for each line of each message; empty when there
// is none.
std::string ErrorList(const std::vector<std::string>& messages);

// The directory of the site's static files: $VEXLAN256_SITE_DIR, the source tree's
// site/, or the installed share directory; empty when none is found.
std::string SiteDirectory();
// The style framework vendored at build time: $VEXLAN256_VENDOR_DIR, else site-vendor/
// next to this program (an installed site has it in its own vendor/); empty when none.
std::string VendorDirectory();

}  // namespace vexlan256::site
