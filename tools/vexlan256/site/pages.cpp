#include "site/pages.hpp"

#include <httplib.h>

#include "core/dispatch.hpp"
#include "core/text_helpers.hpp"

namespace vexlan256::site {

namespace {

std::string Html(TextView t) { return ToUtf8(HtmlEncode(t)); }

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><link rel=\"stylesheet\" href=\"/site.css\"></head><body><h1>" + title +
         "</h1>\n" + body + "</body></html>\n";
}

const char* kCss =
    "body{font-family:sans-serif;margin:2em;max-width:60em}"
    "table{border-collapse:collapse}td,th{padding:2px 8px;text-align:left}"
    ".Text{font-weight:bold}code{background:#eee}";

}  // namespace

void Mount(httplib::Server& server, const std::string& dbPath) {
  std::string connection = "Driver=SQLite;Database=" + dbPath;
  server.Get("/site.css", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kCss, "text/css");
  });
  server.Get("/", [connection](const httplib::Request&, httplib::Response& res) {
    std::string body = "<p>Database: <code>" + Html(FromUtf8(connection)) + "</code></p>\n";
    body +=
        "<h2>Classes</h2>\n<table><tr><th>programmatic name</th><th>class identifier</th>"
        "<th>members</th></tr>\n";
    for (const ClassInfo* c : AllClasses()) {
      std::string members;
      Text last;
      for (const auto& m : c->members) {
        if (m.name == last) continue;
        last = m.name;
        if (!members.empty()) members += ", ";
        members += Html(m.name);
      }
      body += "<tr><td>" + Html(c->progId) + "</td><td><code>" + Html(c->clsid) +
              "</code></td><td>" + members + "</td></tr>\n";
    }
    body += "</table>\n";
    res.set_content(Page("vexlan256 sample site", body), "text/html; charset=utf-8");
  });
}

}  // namespace vexlan256::site
