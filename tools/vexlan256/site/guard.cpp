#include "site/guard.hpp"

#include <httplib.h>

#include <cctype>
#include <regex>
#include <set>

#include "contacts/forms/script_handlers.hpp"
#include "core/text_helpers.hpp"
#include "platform/crypto/hmac.hpp"
#include "site/layout.hpp"
#include "site/worker_pool.hpp"

namespace vexlan256::site {

namespace {

const std::string kCookie = "vexlan256_session";

// The request this thread answers: the pages are made on the thread that routed it.
thread_local const httplib::Request* tRequest = nullptr;

// The key of this run's form tokens: a token is the HMAC of the session under it, so the
// server keeps no table of sessions and a restart makes every old form stale.
const std::string& TokenKey() {
  static const std::string key = crypto::RandomHex(32);
  return key;
}

std::string TokenOf(const std::string& session) {
  return crypto::HmacSha256Hex(TokenKey(), "form token:" + session);
}

bool IsSessionId(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The session named by the request's cookie, or empty.
std::string SessionOf(const httplib::Request& req) {
  const std::string cookies = req.get_header_value("Cookie");
  for (std::size_t at = 0; (at = cookies.find(kCookie + "=", at)) != std::string::npos;) {
    if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
      const std::size_t from = at + kCookie.size() + 1;
      const std::string value = cookies.substr(from, cookies.find(';', from) - from);
      if (IsSessionId(value)) return value;
    }
    at += kCookie.size();
  }
  return {};
}

// The library's address form writes one inline script when the postcode lookup is on;
// it only names the form for paf.js. A block of exactly that shape is allowed by its
// hash; nothing else inline runs.
bool IsPostcodeScript(const std::string& s) {
  static const std::regex shape(
      R"(\s*prefix = '[A-Za-z0-9_]*';\s*//get the form object\s*myForm=getFormName\(prefix\);)"
      R"(\s*//prepare the address information\s*prepareAddressForPaf\('', myForm\);)"
      R"((\s*//[^\r\n]*)*\s*)");
  return std::regex_match(s, shape);
}

// The inline event handlers of the library's forms and the site's pages, by their text:
// the postcode button, the script tag's empty error handler, the mail merge field list,
// and the company form's mandatory-field markers exactly as the library writes them.
bool IsKnownHandler(const std::string& s) {
  static const std::regex shape(
      R"(javascript: openPafWindow\(this\);|null|document\.getElementById\('body'\)\.value \+= )"
      R"(this\.value)");
  static const std::set<std::string> markers = [] {
    std::set<std::string> out;
    for (TextView handler : forms::CompanyKeyUpHandlers()) out.insert(ToUtf8(Text(handler)));
    return out;
  }();
  return markers.contains(s) || std::regex_match(s, shape);
}

// A browser hashes a script as the page's parser reads it: line ends as "\n".
std::string HashSource(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return " 'sha256-" + crypto::Sha256Base64(out) + "'";
}

// The page's policy: its own files only, and of inline script only the blocks and
// handlers of the known shapes above, each by its hash.
std::string Policy(const std::string& html) {
  std::set<std::string> allowed;
  for (std::size_t at = 0; (at = html.find("<script", at)) != std::string::npos;) {
    const std::size_t open = html.find('>', at);
    const std::size_t close = html.find("</script>", at);
    if (open == std::string::npos || close == std::string::npos || close < open) break;
    const std::string tag = html.substr(at, open - at);
    const std::string body = html.substr(open + 1, close - open - 1);
    if (tag.find(" src=") == std::string::npos && IsPostcodeScript(body))
      allowed.insert(HashSource(body));
    at = close;
  }
  bool handlers = false;
  for (std::size_t at = 0; (at = html.find(" on", at)) != std::string::npos; at += 3) {
    std::size_t name = at + 3;
    while (name < html.size() && std::isalpha(static_cast<unsigned char>(html[name]))) ++name;
    if (name == at + 3 || html.compare(name, 2, "=\"") != 0) continue;
    const std::size_t end = html.find('"', name + 2);
    if (end == std::string::npos) break;
    if (const std::string value = html.substr(name + 2, end - name - 2); IsKnownHandler(value)) {
      allowed.insert(HashSource(value));
      handlers = true;
    }
  }
  std::string scripts = "'self'";
  if (handlers) scripts += " 'unsafe-hashes'";
  for (const std::string& h : allowed) scripts += h;
  return "default-src 'self'; script-src " + scripts +
         "; style-src 'self'; img-src 'self'; object-src 'none'; base-uri 'none'; "
         "form-action 'self'; frame-ancestors 'none'";
}

// Every form that posts gets the session's token; the page's head names it for scripts,
// and loads the site's own script (the pages carry no inline script of their own).
void AddToken(std::string& html, const std::string& token) {
  const std::string field =
      std::string("<input type=\"hidden\" name=\"") + kTokenField + "\" value=\"" + token + "\">";
  for (std::size_t at = 0; (at = html.find("<form", at)) != std::string::npos;) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = html.substr(at, end - at);
    for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tag.find("method=\"post\"") != std::string::npos ||
        tag.find("method=post") != std::string::npos) {
      html.insert(end + 1, field);
      at = end + 1 + field.size();
    } else {
      at = end;
    }
  }
  if (const std::size_t head = html.find("</head>"); head != std::string::npos)
    html.insert(head, "<meta name=\"csrf-token\" content=\"" + token +
                          "\"><script src=\"/common/site.js\" defer></script>");
}

}  // namespace

void InstallRequestLayer(httplib::Server& server) {
  // A client gets at most 5 s for each wait on its request line, headers or body, and an
  // idle kept-alive connection is closed after 2 s; the pool has room for many such
  // clients beside the ones that are being answered. (The site's BoundedServer answers
  // requests on threads of its own; this pool only hands it each accepted connection.)
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(2);
  server.set_keep_alive_max_count(100);
  server.new_task_queue = [] { return new WorkerPool(128); };
  // A POST with neither a length nor chunks has no body (the HTTP library would wait for
  // the connection to close instead).
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    tRequest = &req;
    if (req.method != "POST" || req.has_header("Content-Length") ||
        req.has_header("Transfer-Encoding"))
      return httplib::Server::HandlerResponse::Unhandled;
    SendError(res, 400, "The form arrived empty; nothing was saved.");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "same-origin");
    // Pages set their own policy (PreparePage); anything else runs nothing.
    if (!res.has_header("Content-Security-Policy"))
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; frame-ancestors 'none'; base-uri 'none'");
  });
}

void ForgetRequest() { tRequest = nullptr; }

void PreparePage(httplib::Response& res, std::string& html) {
  if (!tRequest) return;
  const httplib::Request& req = *tRequest;
  std::string session = SessionOf(req);
  // A new session starts with a page the browser shows, not with a picture or script it
  // fetches beside one (a missing favicon would otherwise replace the page's session).
  const std::string dest = req.get_header_value("Sec-Fetch-Dest");
  if (session.empty() && (dest.empty() || dest == "document")) {
    session = crypto::RandomHex(16);
    res.set_header("Set-Cookie", kCookie + "=" + session + "; Path=/; HttpOnly; SameSite=Strict");
  }
  if (!session.empty()) AddToken(html, TokenOf(session));
  res.set_header("Content-Security-Policy", Policy(html));
}

std::string RefusedPost(const httplib::Request& form) {
  const std::string host = "http://" + form.get_header_value("Host");
  const std::string origin = form.get_header_value("Origin");
  const std::string referer = form.get_header_value("Referer");
  const bool sameSite =
      !origin.empty() ? origin == host : referer == host || referer.rfind(host + "/", 0) == 0;
  if (!sameSite)
    return "This form was not sent from a page of this site (its Origin or Referer names "
           "another site, or neither was sent); nothing was changed.";
  const std::string session = SessionOf(form);
  const std::string token = form.get_param_value(kTokenField);
  if (session.empty() || !crypto::ConstantTimeEqual(token, TokenOf(session)))
    return "This form's security token is missing or out of date; nothing was changed. Open "
           "the page again and send the form from there.";
  return {};
}

}  // namespace vexlan256::site
