#include "site/other_pages.hpp"

#include <httplib.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "core/deployment.hpp"
#include "site/layout.hpp"
#include "site/site_data.hpp"
#include "vexlan256/cmd5.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/report.hpp"
#include "vexlan256/reportparameter.hpp"
#include "vexlan256/reportparameterset.hpp"

namespace vexlan256::site {

namespace {

// The report pages work as this user.
const char16_t* const kUser = u"admin";

// The hash key of report links, a deployment setting: $VEXLAN256_REPORT_HASH_KEY, else
// report_hash_key in section [deployment] of the settings file (refused when others may
// read that file, as every secret of the deployment is).
std::optional<Text> HashKey() {
  try {
    if (auto key = deployment::Find("report_hash_key")) return FromUtf8(*key);
  } catch (const Error& e) {
    Log("report_hash_key: " + ToUtf8(e.description));
  }
  return std::nullopt;
}

const char* const kNoKey =
    "<p class=\"error\" id=\"failure\">Report links need the deployment setting "
    "<code>report_hash_key</code> (or the environment variable "
    "<code>VEXLAN256_REPORT_HASH_KEY</code>).</p>\n";

std::shared_ptr<Report> LoadedReport(const Text& connection, std::int16_t ref) {
  auto r = std::dynamic_pointer_cast<Report>(CreateObject(u"vexlan256.Report"));
  r->LoadReport(LoadReportArgs{ref, kUser, connection});
  return r;
}

std::string ParameterTable(ReportParameterSet& set, bool editable) {
  std::string t = "<table class=\"list\"><tr><th>parameter</th><th>value</th></tr>\n";
  for (std::int16_t i = 1; i <= set.ParameterCount(); ++i) {
    Variant at{std::int32_t{i}};
    auto p = set.Item(at);
    const std::string name = ToUtf8(p->ParameterDefName());
    const std::string value = ToUtf8(p->ParameterValue().ToText());
    t += "<tr><td>" +
         Html(p->ParameterPrompt().empty() ? p->ParameterDefName() : p->ParameterPrompt()) +
         "</td><td>" +
         (editable ? "<input class=\"AnswerText\" name=\"p" + std::to_string(i) + "\" id=\"p-" +
                         Html(name) + "\" value=\"" + Html(value) + "\" maxlength=255>"
                   : Html(value)) +
         "</td></tr>\n";
  }
  return t + "</table>\n";
}

// ---- render links ----

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The characters of Windows-1252's codes 0x80 to 0x9F (0 where the code is unused);
// the other codes are the first 256 code points.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A URL-encoded value as text: "+" is a space and %XX a character of the server's
// single-byte set (Windows-1252).
std::optional<Text> DecodeValue(const std::string& s) {
  Text t;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      t += u' ';
    } else if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      const int code = hi * 16 + lo;
      const char16_t c =
          code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
      if (c == 0) return std::nullopt;
      t += c;
      i += 2;
    } else {
      t += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
    }
  }
  return t;
}

// Day, month and year of a date as the report parameters hold it (yyyy-mm-dd, or
// dd/mm/yyyy in the regional form).
std::optional<std::array<int, 3>> DateParts(const std::string& s) {
  int d = 0, m = 0, y = 0;
  char tail = 0;
  // A time may follow the date after a blank (date and time parameters).
  auto ok = [&](int n) { return n == 3 || (n == 4 && (tail == ' ' || tail == 'T')); };
  if (ok(std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail)) ||
      ok(std::sscanf(s.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail)))
    if (m >= 1 && m <= 12 && d >= 1 && d <= 31) return std::array<int, 3>{d, m, y};
  // A time alone is a date too: the day the date serial numbers count from.
  int h = 0, min = 0;
  if (std::sscanf(s.c_str(), "%2d:%2d", &h, &min) == 2 && h >= 0 && h < 24 && min >= 0 && min < 60)
    return std::array<int, 3>{30, 12, 1899};
  return std::nullopt;
}

struct Pair {
  std::string key, value;
};

}  // namespace

std::string VerifyRenderQuery(const std::string& query, const Text& hashKey,
                              std::map<std::string, std::string>* values) {
  std::vector<Pair> pairs;
  std::stringstream in(query);
  for (std::string part; std::getline(in, part, '&');) {
    if (part.empty()) continue;
    const auto eq = part.find('=');
    if (eq == std::string::npos) return "a part of the link has no value";
    pairs.push_back({part.substr(0, eq), part.substr(eq + 1)});
  }
  auto md5 = std::dynamic_pointer_cast<cMD5>(CreateObject(u"vexlan256.cMD5"));
  auto digest = [&](const Text& value) {
    Text message = value + hashKey;
    return ToUtf8(md5->md5(message));
  };
  // The value waiting for its checksum, the first checksum of each parameter number,
  // the most recent whole-value digest (a parameter that sends no value repeats it), and
  // the date parts seen per parameter number.
  std::optional<Pair> pending;
  std::map<std::string, std::string> firstSum;
  std::map<std::string, Text> valueOf;
  std::map<std::string, std::map<char, int>> parts;
  std::map<std::string, bool> dateChecked;
  std::string lastDigest;
  std::optional<int> paramCount;
  std::set<int> numbered;  // parameter numbers that carried a checksum
  const std::string sum = "PCheckSum";
  for (const Pair& p : pairs) {
    if (p.key == "ParamCount") {
      paramCount = ParseNumber(p.value);
      if (!paramCount || *paramCount < 0) return "the parameter count is not a number";
      continue;
    }
    if (p.key.rfind(sum + "DateCheck", 0) == 0) {
      if (p.value != "Y") return "a date check is not Y";
      dateChecked[p.key.substr(sum.size() + 9)] = true;
      continue;
    }
    if (p.key.rfind(sum, 0) != 0) {
      if (pending) return "the value of " + pending->key + " has no checksum";
      pending = p;
      continue;
    }
    std::string number = p.key.substr(sum.size());
    char part = 0;
    if (!number.empty() && (number.back() == 'D' || number.back() == 'M' || number.back() == 'Y')) {
      part = number.back();
      number.pop_back();
    }
    if (number.empty() || !ParseNumber(number)) return "a checksum has no parameter number";
    numbered.insert(*ParseNumber(number));
    if (!pending) {
      // A repeated checksum of a parameter already checked, or of a parameter that sent
      // no value: it must be the digest of that parameter or the latest one.
      if (part ||
          (p.value != lastDigest && (!firstSum.count(number) || firstSum[number] != p.value)))
        return "checksum " + p.key + " belongs to no value";
      continue;
    }
    auto value = DecodeValue(pending->value);
    if (!value) return "the value of " + pending->key + " is not encoded properly";
    const std::string expected = digest(*value);
    if (expected != p.value) return "the value of " + pending->key + " has been changed";
    if (part) {
      parts[number][part] = ParseNumber(ToUtf8(*value)).value_or(-1);
    } else {
      firstSum[number] = expected;
      lastDigest = expected;
      valueOf[number] = *value;
      if (values) (*values)[pending->key] = ToUtf8(*value);
    }
    pending.reset();
  }
  if (pending) return "the value of " + pending->key + " has no checksum";
  if (!paramCount) return "the parameter count is missing";
  for (int i : numbered)
    if (i < 1 || i > *paramCount) return "there are more values than the parameter count says";
  if (static_cast<int>(numbered.size()) != *paramCount) return "values are missing from the link";
  // Date parts: all three, checked, and the same date as the whole value.
  for (const auto& [number, got] : parts) {
    if (!dateChecked[number] || got.size() != 3)
      return "the date parts of parameter " + number + " are incomplete";
    auto date = DateParts(ToUtf8(valueOf[number]));
    if (!date || (*date)[0] != got.at('D') || (*date)[1] != got.at('M') ||
        (*date)[2] != got.at('Y'))
      return "the date parts of parameter " + number + " do not match its date";
  }
  for (const auto& [number, on] : dateChecked)
    if (on && !parts.count(number)) return "a date check has no date parts";
  return {};
}

void MountOtherPages(httplib::Server& server, const Text& connection) {
  // ---- reports ----
  server.Get("/reports", [=](const httplib::Request&, httplib::Response& res) {
    Guarded(res, [&] {
      std::string list = "<ul id=\"reports\">\n";
      for (const Row& r : Rows(connection,
                               u"SELECT report_ref, report_name FROM report ORDER BY "
                               u"report_name"))
        list += "<li><a href=\"/report?report=" + ToUtf8(r[0]) + "\">" + Html(r[1]) + "</a></li>\n";
      SendPage(res, "Reports", list + "</ul>\n");
    });
  });

  server.Get("/report", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = ParseNumber(req.get_param_value("report"));
      if (!ref || *ref <= 0 || *ref > 32767) return SendError(res, 400, "Name a report by number.");
      auto exists =
          Rows(connection, u"SELECT report_name FROM report WHERE report_ref = " + Number(*ref));
      if (exists.empty()) return SendError(res, 404, "There is no such report.");
      std::string body;
      int status = 200;
      if (req.has_param("created"))
        body += "<p class=\"note\" id=\"note\" role=\"status\">Created the new page of " +
                Html(exists[0][0]) + ".</p>\n";
      if (req.has_param("saved"))
        body += "<p class=\"note\" id=\"note\" role=\"status\">Saved the page's parameters.</p>\n";
      try {
        auto r = LoadedReport(connection, static_cast<std::int16_t>(*ref));
        const auto key = HashKey();
        if (!key) body += kNoKey;
        body +=
            "<table class=\"list\" id=\"instances\"><tr><th>page</th><th>parameters</th>"
            "<th></th></tr>\n";
        for (std::int16_t i = 1; i <= r->PageInstanceCount(); ++i) {
          Variant at{std::int32_t{i}};
          auto page = r->PageInstanceItem(at);
          const std::string pref = std::to_string(page->ReportPageInstanceRef());
          std::string link;
          if (key) {
            std::int16_t pageRef = page->ReportPageInstanceRef();
            link = ToUtf8(r->ReportRenderURL(ReportRenderURLArgs{*key, pageRef}));
          }
          body +=
              "<tr id=\"instance-" + pref + "\"><td>" + Html(page->PageName()) + "</td><td>" +
              ParameterTable(*page->ParameterSet(), false) +
              "</td><td><a class=\"edit\" href=\"/report/instance?report=" + std::to_string(*ref) +
              "&amp;page=" + pref + "\">edit</a>" +
              (link.empty() ? "" : " | <a class=\"render\" href=\"/" + Html(link) + "\">open</a>") +
              "</td></tr>\n";
        }
        body += "</table>\n";
      } catch (const Error& e) {
        body += Plain(e, "Loading this report");
        status = 500;
      }
      body +=
          "<h2>New page</h2>\n<form method=\"post\" action=\"/report/create\" id=\"newpage\">"
          "<input type=\"hidden\" name=\"report\" value=\"" +
          std::to_string(*ref) +
          "\"><label for=\"pagename\">Name of the new page</label><input class=\"AnswerText\" "
          "name=\"name\" id=\"pagename\" maxlength=100> "
          "<input type=\"submit\" class=\"AnswerButton\" id=\"create\" value=\"Create\">"
          "</form>\n<p><a href=\"/reports\">All reports</a></p>\n";
      SendPage(res, ToUtf8(exists[0][0]), body, status);
    });
  });

  PostForm(server, "/report/create", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = PostedNumber(req, "report");
      const Text name = Posted(req, "name");
      if (!ref || *ref <= 0 || *ref > 32767) return SendError(res, 400, "Name a report by number.");
      if (name.empty()) return SendError(res, 400, "Give the new page a name.");
      if (name.size() > 100) return SendError(res, 400, "The page name is too long: at most 100.");
      try {
        auto r = std::dynamic_pointer_cast<Report>(CreateObject(u"vexlan256.Report"));
        r->CreateNewPageInstance(
            CreateNewPageInstanceArgs{static_cast<std::int16_t>(*ref), name, kUser, connection});
      } catch (const Error& e) {
        return SendPage(res, "New page",
                        Plain(e, "Creating a page") + "<p><a href=\"/report?report=" +
                            std::to_string(*ref) + "\">Back</a></p>\n",
                        500);
      }
      res.set_redirect("/report?report=" + std::to_string(*ref) + "&created=1", 303);
    });
  });

  server.Get("/report/instance", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = ParseNumber(req.get_param_value("report"));
      auto page = ParseNumber(req.get_param_value("page"));
      if (!ref || !page || *ref <= 0 || *page <= 0 || *ref > 32767 || *page > 32767)
        return SendError(res, 400, "Name a report and a page by number.");
      std::string body;
      int status = 200;
      try {
        auto r = std::dynamic_pointer_cast<Report>(CreateObject(u"vexlan256.Report"));
        r->SetupReportToRender(SetupReportToRenderArgs{
            static_cast<std::int16_t>(*ref), static_cast<std::int16_t>(*page), connection});
        auto current = r->CurrentPageInstance();
        body +=
            "<form method=\"post\" action=\"/report/instance\" id=\"params\"><input "
            "type=\"hidden\" name=\"report\" value=\"" +
            std::to_string(*ref) + "\"><input type=\"hidden\" name=\"page\" value=\"" +
            std::to_string(*page) + "\">\n" + ParameterTable(*current->ParameterSet(), true) +
            "<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" value=\"Save\"></p>"
            "</form>\n";
      } catch (const Error& e) {
        body += Plain(e, "Editing this page");
        status = 500;
      }
      SendPage(res, "Parameters",
               body + "<p><a href=\"/report?report=" + std::to_string(*ref) +
                   "\">Back to the report</a></p>\n",
               status);
    });
  });

  PostForm(server, "/report/instance", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = PostedNumber(req, "report");
      auto page = PostedNumber(req, "page");
      if (!ref || !page || *ref <= 0 || *page <= 0 || *ref > 32767 || *page > 32767)
        return SendError(res, 400, "Name a report and a page by number.");
      try {
        auto r = std::dynamic_pointer_cast<Report>(CreateObject(u"vexlan256.Report"));
        r->SetupReportToRender(SetupReportToRenderArgs{
            static_cast<std::int16_t>(*ref), static_cast<std::int16_t>(*page), connection});
        auto current = r->CurrentPageInstance();
        auto set = current->ParameterSet();
        for (std::int16_t i = 1; i <= set->ParameterCount(); ++i) {
          const std::string name = "p" + std::to_string(i);
          if (!req.has_param(name.c_str())) continue;
          const Text value = Posted(req, name.c_str());
          if (value.size() > 255) return SendError(res, 400, "A value is too long: at most 255.");
          Variant at{std::int32_t{i}};
          set->Item(at)->ParameterValue(Variant(value));
        }
        current->SavePageInstance();
      } catch (const Error& e) {
        return SendPage(res, "Parameters", Plain(e, "Saving these parameters"), 500);
      }
      res.set_redirect("/report?report=" + std::to_string(*ref) + "&saved=1", 303);
    });
  });

  // The render pages named by the sample reports: a link is used only when every value
  // still has the checksum the hash key gives it.
  server.Get(R"(/render_\w+\.asp)", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      const auto key = HashKey();
      if (!key) return SendError(res, 500, "Report links cannot be checked: no hash key is set.");
      const auto q = req.target.find('?');
      const std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);
      std::map<std::string, std::string> values;
      if (std::string wrong = VerifyRenderQuery(query, *key, &values); !wrong.empty())
        return SendError(res, 400,
                         "This report link cannot be used: " + wrong +
                             ". Open the report again from its page to get a fresh link.");
      std::string t =
          "<table class=\"list\" id=\"rendered\"><tr><th>parameter</th><th>value</th>"
          "</tr>\n";
      for (const auto& [name, value] : values)
        t += "<tr><td>" + Html(name) + "</td><td>" + Html(value) + "</td></tr>\n";
      SendPage(res, "Report",
               "<p class=\"note\" id=\"note\">Every value of this link is checked.</p>\n" + t +
                   "</table>\n<p><a href=\"/reports\">Reports</a></p>\n");
    });
  });
}

}  // namespace vexlan256::site
