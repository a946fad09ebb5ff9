#include "site/layout.hpp"

#include <httplib.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>

#include "core/text_helpers.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::site {

std::string Html(TextView t) { return ToUtf8(HtmlEncode(t)); }
std::string Html(const std::string& utf8) { return Html(FromUtf8(utf8)); }

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Html(title) +
         "</title><link rel=\"stylesheet\" href=\"/site.css\"></head><body>\n"
         "<p class=\"nav\"><a href=\"/\">vexlan256 sample site</a></p>\n<h1>" +
         Html(title) + "</h1>\n" + body + "</body></html>\n";
}

void SendPage(httplib::Response& res, const std::string& title, const std::string& body,
              int status) {
  res.status = status;
  res.set_content(Page(title, body), "text/html; charset=utf-8");
}

std::optional<std::int32_t> ParseNumber(const std::string& s) {
  std::int32_t n = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, n);
  if (s.empty() || ec != std::errc() || p != end) return std::nullopt;
  return n;
}

void Guarded(httplib::Response& res, const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& e) {
    SendPage(res, "Something went wrong",
             "<p class=\"error\">" + Html(e.description) + " (" + std::to_string(e.number) + ", " +
                 Html(e.source) + ")</p>\n",
             500);
  }
}

namespace {
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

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

}  // namespace vexlan256::site
