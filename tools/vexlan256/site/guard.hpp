// The request layer every answer of the sample site passes through: the security
// headers, the session and its form token, the check of every state-changing request,
// and the connection limits that keep slow clients from holding the server.
#pragma once

#include <string>

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace vexlan256::site {

// The connection limits, and the headers, session cookie and form tokens of every answer.
void InstallRequestLayer(httplib::Server& server);

// Makes `html` (a whole page, about to be sent as `res`) ready: the session's token in
// each form that posts, the session cookie when the request had none, and the page's
// Content-Security-Policy. The request is the one this thread is answering.
void PreparePage(httplib::Response& res, std::string& html);

// Forgets the request this thread answered last, before the next one is read: a request
// whose line or headers do not parse never reaches the layer, and its error page must
// not read the previous request (gone by then).
void ForgetRequest();

// Empty when a POST may change state: it comes from a page of this site (its Origin, or
// else its Referer, names this host) and its body carries the session's form token.
// Otherwise the message for the refusal page.
std::string RefusedPost(const httplib::Request& form);

// The name of the form token's field in every posted form.
inline constexpr const char* kTokenField = "csrf_token";

}  // namespace vexlan256::site
