#include "site/other_pages.hpp"

#include <httplib.h>

#include <cstdio>
#include <vector>

#include "core/deployment.hpp"
#include "site/layout.hpp"
#include "site/site_data.hpp"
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

}  // namespace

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
            std::int32_t pageRef = page->ReportPageInstanceRef();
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

  // A report, and a page instance of the report, as their numbers name them.
  auto ReportExists = [=](std::int64_t ref) {
    return !Rows(connection, u"SELECT 1 FROM report WHERE report_ref = " + Number(ref)).empty();
  };
  auto PageExists = [=](std::int64_t ref, std::int64_t page) {
    return !Rows(connection,
                 u"SELECT 1 FROM report_page_instance WHERE "
                 u"report_page_instance_ref = " +
                     Number(page) + u" AND report_ref = " + Number(ref))
                .empty();
  };

  PostForm(server, "/report/create", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = PostedNumber(req, "report");
      const Text name = Posted(req, "name");
      if (!ref || *ref <= 0 || *ref > 32767) return SendError(res, 400, "Name a report by number.");
      if (name.empty()) return SendError(res, 400, "Give the new page a name.");
      if (name.size() > 100) return SendError(res, 400, "The page name is too long: at most 100.");
      if (!ReportExists(*ref)) return SendError(res, 404, "There is no such report.");
      try {
        auto r = std::dynamic_pointer_cast<Report>(CreateObject(u"vexlan256.Report"));
        r->CreateNewPageInstance(
            CreateNewPageInstanceArgs{static_cast<std::int16_t>(*ref), name, kUser, connection});
      } catch (const Error& e) {
        return SendFailure(res, e, "Creating a page");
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
      if (!PageExists(*ref, *page)) return SendError(res, 404, "There is no such report page.");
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
      if (!PageExists(*ref, *page)) return SendError(res, 404, "There is no such report page.");
      try {
        // Loaded with the site's user context: the render set-up's "Unknown" would be
        // saved over the page instance's and every parameter's.
        auto r = LoadedReport(connection, static_cast<std::int16_t>(*ref));
        Variant key(Number(*page));
        auto current = r->PageInstanceItem(key);
        auto set = current->ParameterSet();
        for (std::int16_t i = 1; i <= set->ParameterCount(); ++i) {
          const std::string name = "p" + std::to_string(i);
          if (!req.has_param(name.c_str())) continue;
          const Text value = Posted(req, name.c_str());
          if (value.size() > 255) return SendError(res, 400, "A value is too long: at most 255.");
          Variant at{std::int32_t{i}};
          // A value sent back as the form showed it is left as stored: the form shows it
          // trimmed, with doubled apostrophes single.
          if (value == set->Item(at)->ParameterValue().ToText()) continue;
          set->Item(at)->ParameterValue(Variant(value));
        }
        current->SavePageInstance();
      } catch (const Error& e) {
        return SendFailure(res, e, "Saving these parameters");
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
      if (std::string wrong = VerifyRenderQuery(req.path.substr(1), query, *key, &values);
          !wrong.empty())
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
