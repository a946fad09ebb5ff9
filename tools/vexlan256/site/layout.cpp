#include "site/layout.hpp"

#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>

#include "core/text_helpers.hpp"
#include "platform/db/database.hpp"
#include "site/guard.hpp"
#include "site/site_data.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::site {

std::string Html(TextView t) {
  // The page's own encoding of what it shows (the library encodes inside its forms).
  Text out;
  for (char16_t c : t) switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\'':
        out += u"&#39;";
        break;
      default:
        out += c;
    }
  return ToUtf8(out);
}
std::string Html(const std::string& utf8) { return Html(FromUtf8(utf8)); }

std::string Page(const std::string& title, const std::string& body) {
  // The site's sections, in the header of every page.
  static const char* const kSections[][3] = {{"/", "people-link", "People and organisations"},
                                             {"/reports", "reports-link", "Reports"},
                                             {"/mailmerge", "mailmerge-link", "Mail merge"},
                                             {"/statements", "statements-link", "Statements"},
                                             {"/labels", "labels-link", "Labels"},
                                             {"/about", "about-link", "About this installation"}};
  std::string nav;
  for (const auto& [href, id, text] : kSections)
    nav += std::string("<li><a href=\"") + href + "\" id=\"" + id + "\">" + text + "</a></li>";
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
         "name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
         Html(title) +
         " - vexlan256</title><link rel=\"stylesheet\" href=\"/vendor/pico.min.css\"><link "
         "rel=\"stylesheet\" href=\"/site.css\"></head><body>\n<header class=\"container\">"
         "<nav aria-label=\"Sections\"><ul><li><a href=\"/\" class=\"brand\"><strong>vexlan256"
         "</strong> sample site</a></li></ul><ul class=\"sections\">" +
         nav + "</ul></nav></header>\n<main class=\"container\">\n<h1>" + Html(title) + "</h1>\n" +
         body + "</main>\n</body></html>\n";
}

void SendPage(httplib::Response& res, const std::string& title, const std::string& body,
              int status) {
  res.status = status;
  std::string html = Page(title, body);
  PreparePage(res, html);
  res.set_content(html, "text/html; charset=utf-8");
}

std::string UrlEncode(const std::string& s) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::int32_t> ParseNumber(const std::string& s) {
  std::int32_t n = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, n);
  if (s.empty() || ec != std::errc() || p != end) return std::nullopt;
  return n;
}

void Log(const std::string& what) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&now));
  static std::mutex m;
  std::lock_guard lock(m);
  std::cerr << stamp << " " << what << std::endl;
}

void SendError(httplib::Response& res, int status, const std::string& message) {
  const char* title = status == 404   ? "Page not found"
                      : status == 413 ? "Too much was sent"
                      : status < 500  ? "The request could not be used"
                                      : "Something went wrong";
  SendPage(res, title,
           "<p class=\"error\" id=\"message\">" + Html(message) +
               "</p>\n<p><a id=\"goback\" href=\"/\" data-back>Go back to the "
               "previous page</a> (a form there keeps what you typed) | <a href=\"/\">The "
               "people</a></p>\n",
           status);
}

void SendFailure(httplib::Response& res, const Error& e, const std::string& what) {
  Log(what + ": error " + std::to_string(e.number) + " from " + ToUtf8(e.source) + ": " +
      ToUtf8(e.description));
  if (e.number == kLocked)
    return SendError(res, 503,
                     "The database is busy with another change just now; nothing was changed. "
                     "Try again in a moment.");
  SendError(res, 500,
            "The site could not do that just now. Nothing was changed by this page; the "
            "details are in the server's log.");
}

void Guarded(httplib::Response& res, const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& e) {
    SendFailure(res, e, "page");
  }
}

void PostForm(httplib::Server& server, const std::string& pattern, FormHandler handler) {
  server.Post(pattern, [handler](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& read) {
    std::string body;
    bool tooLong = false;
    const bool complete = read([&](const char* data, std::size_t size) {
      if (body.size() + size > kMaxPost) {
        tooLong = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    // The HTTP library's own payload limit is above kMaxPost, so a body it stops reading
    // was cut short or badly framed, not too long. What is left of the body is not read:
    // the connection cannot carry another request.
    if (tooLong || !complete) res.set_header("Connection", "close");
    if (tooLong)
      return SendError(res, 413,
                       "The form sent more than " + std::to_string(kMaxPost / 1024) +
                           " KB; no field takes that much. Go back and shorten what you typed.");
    if (body.empty() && !req.has_header("Transfer-Encoding"))
      return SendError(res, 400, "The form arrived empty; nothing was saved.");
    if (!complete)
      return SendError(res, 400,
                       "The form did not arrive whole (its body was cut short or badly "
                       "framed); nothing was saved.");
    // Fields come from the body only, never from the query string.
    httplib::Request form = req;
    form.params.clear();
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      httplib::detail::parse_query_text(body, form.params);
    form.body = std::move(body);
    if (std::string refused = RefusedPost(form); !refused.empty())
      return SendError(res, 403, refused);
    handler(form, res);
  });
}

Text SqlText(TextView t) {
  if (t.empty()) return u"Null";
  return u"'" + SqlQuote(t) + u"'";
}

Text Posted(const httplib::Request& req, const char* name) {
  // A NUL would end the statement text early; no field of the site holds one.
  Text t = FromUtf8(req.get_param_value(name));
  std::erase(t, u'\0');
  return t;
}

std::optional<std::int32_t> PostedNumber(const httplib::Request& req, const char* name) {
  if (!req.has_param(name) || req.get_param_value(name).empty()) return 0;
  return ParseNumber(req.get_param_value(name));
}

namespace {
// Column sizes by table, read once from the database's own description of its columns.
std::map<std::string, std::int32_t> ColumnSizes(const Text& connection, const char* table) {
  static std::mutex m;
  static std::map<std::string, std::map<std::string, std::int32_t>> cache;
  {
    std::lock_guard lock(m);
    if (auto it = cache.find(table); it != cache.end()) return it->second;
  }
  std::map<std::string, std::int32_t> sizes;
  EachRow(connection,
          u"SELECT column_name, character_maximum_length FROM information_schema.columns WHERE "
          u"table_name = " +
              SqlText(FromUtf8(table)),
          [&](db::RowSet& rs) {
            Variant size = rs.Field(1);
            if (!size.IsNull()) sizes[ToUtf8(rs.Field(0).ToText())] = size.ToLong();
          });
  std::lock_guard lock(m);
  return cache[table] = sizes;
}
}  // namespace

std::string CheckLengths(const Text& connection, const char* table,
                         std::initializer_list<LengthCheck> fields) {
  const auto sizes = ColumnSizes(connection, table);
  std::string all;
  for (const LengthCheck& f : fields) {
    auto it = sizes.find(f.column);
    if (it == sizes.end() || it->second <= 0) continue;
    if (f.value.size() > static_cast<std::size_t>(it->second))
      all += std::string(all.empty() ? "" : "\n") + f.caption + " is too long: at most " +
             std::to_string(it->second) + " characters (you typed " +
             std::to_string(f.value.size()) + ").";
  }
  return all;
}

namespace {
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string VendorDirectory() {
  if (const char* env = std::getenv("VEXLAN256_VENDOR_DIR"); env && *env) return env;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, static_cast<std::size_t>(n));
  dir = dir.substr(0, dir.rfind('/')) + "/site-vendor";
  return IsDirectory(dir) ? dir : std::string();
}

std::string SiteDirectory() {
  if (const char* env = std::getenv("VEXLAN256_SITE_DIR"); env && *env) return env;
#ifdef VEXLAN256_SOURCE_DIR
  if (IsDirectory(std::string(VEXLAN256_SOURCE_DIR) + "/site/custom"))
    return std::string(VEXLAN256_SOURCE_DIR) + "/site";
#endif
  for (const char* dir : {"/usr/local/share/vexlan256/site", "/usr/share/vexlan256/site"})
    if (IsDirectory(std::string(dir) + "/custom")) return dir;
  return {};
}

std::string Plain(const Error& e, const std::string& what) {
  Log(what + ": error " + std::to_string(e.number) + " from " + ToUtf8(e.source) + ": " +
      ToUtf8(e.description));
  return "<p class=\"error\" id=\"failure\">" + Html(what) +
         (e.number == kLocked ? " failed: the database is busy with another change."
                              : " failed; the details are in the server's log.") +
         "</p>\n";
}

std::string ErrorList(const std::vector<std::string>& messages) {
  std::string items;
  for (const std::string& m : messages)
    for (std::size_t from = 0; from <= m.size();) {
      const std::size_t to = std::min(m.find('\n', from), m.size());
      if (to > from) items += "<li>" + Html(m.substr(from, to - from)) + "</li>\n";
      from = to + 1;
    }
  return items.empty() ? std::string() : "<ul class=\"error\">\n" + items + "</ul>\n";
}

}  // namespace vexlan256::site
