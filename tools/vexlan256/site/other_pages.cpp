#include "site/other_pages.hpp"

#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "site/layout.hpp"
#include "site/site_data.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/iniprefs.hpp"
#include "vexlan256/mailmerge.hpp"
#include "vexlan256/report.hpp"
#include "vexlan256/reportparameter.hpp"
#include "vexlan256/reportparameterset.hpp"
#include "vexlan256/worddoc.hpp"

namespace vexlan256::site {

namespace {

// The report pages work as this user.
const char16_t* const kUser = u"admin";

std::string Plain(const Error& e, const std::string& what) {
  Log(what + ": error " + std::to_string(e.number) + " from " + ToUtf8(e.source) + ": " +
      ToUtf8(e.description));
  return "<p class=\"error\" id=\"failure\">" + Html(what) +
         " is not possible yet: " + Html(e.description) + ".</p>\n";
}

// The hash key of report links, a deployment setting: $VEXLAN256_REPORT_HASH_KEY, else
// report_hash_key in section [deployment] of the settings file, read with InIPrefs.
std::optional<Text> HashKey() {
  if (const char* env = std::getenv("VEXLAN256_REPORT_HASH_KEY"); env && *env) return FromUtf8(env);
  const char* file = std::getenv("VEXLAN256_SETTINGS");
  Text path = FromUtf8(file && *file ? file : "/etc/vexlan256/settings.ini");
  Text section = u"deployment", key = u"report_hash_key", none;
  auto ini = std::dynamic_pointer_cast<InIPrefs>(CreateObject(u"vexlan256.InIPrefs"));
  Text value = ini->ProfileGetItem(section, key, none, path);
  if (value.empty()) return std::nullopt;
  return value;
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

// The statement template: $VEXLAN256_STATEMENT_TEMPLATE, the one built next to this
// program, or the installed one.
std::string StatementTemplate() {
  if (const char* t = std::getenv("VEXLAN256_STATEMENT_TEMPLATE"); t && *t) return t;
  std::vector<std::string> candidates;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<std::size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    candidates.push_back(dir + "/templates/CPDStatement.dotx");
    candidates.push_back(dir + "/../share/vexlan256/templates/CPDStatement.dotx");
  }
  candidates.push_back("/usr/local/share/vexlan256/templates/CPDStatement.dotx");
  candidates.push_back("/usr/share/vexlan256/templates/CPDStatement.dotx");
  for (const auto& c : candidates)
    if (access(c.c_str(), R_OK) == 0) return c;
  return candidates.front();
}

}  // namespace

std::string OtherPageLinks() {
  return "<a href=\"/reports\" id=\"reports-link\">Reports</a> | <a href=\"/mailmerge\" "
         "id=\"mailmerge-link\">Mail merge</a> | <a href=\"/statements\" "
         "id=\"statements-link\">Statements</a>";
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
      if (req.has_param("created")) body += "<p class=\"note\" id=\"note\">Created.</p>\n";
      if (req.has_param("saved")) body += "<p class=\"note\" id=\"note\">Saved.</p>\n";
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
      }
      body +=
          "<h2>New page</h2>\n<form method=\"post\" action=\"/report/create\" id=\"newpage\">"
          "<input type=\"hidden\" name=\"report\" value=\"" +
          std::to_string(*ref) +
          "\"><input class=\"AnswerText\" name=\"name\" id=\"pagename\" maxlength=100> "
          "<input type=\"submit\" class=\"AnswerButton\" id=\"create\" value=\"Create\">"
          "</form>\n<p><a href=\"/reports\">All reports</a></p>\n";
      SendPage(res, ToUtf8(exists[0][0]), body);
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
                            std::to_string(*ref) + "\">Back</a></p>\n");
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
      }
      SendPage(res, "Parameters",
               body + "<p><a href=\"/report?report=" + std::to_string(*ref) +
                   "\">Back to the report</a></p>\n");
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
        return SendPage(res, "Parameters", Plain(e, "Saving these parameters"));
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

  // ---- mail merge ----
  server.Get("/mailmerge", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      for (const char* name : {"group", "email"})
        if (req.has_param(name) && !ParseNumber(req.get_param_value(name)))
          return SendError(res, 400, std::string("The ") + name + " must be a number.");
      const std::int32_t group = ParseNumber(req.get_param_value("group")).value_or(1);
      const Text body = req.has_param("body") ? FromUtf8(req.get_param_value("body"))
                                              : Text(
                                                    u"[SALUTATION],\r\n\r\nYour member number is "
                                                    u"[MEMBERNO].");
      const std::int32_t email = ParseNumber(req.get_param_value("email")).value_or(0);
      std::string page = "<form method=\"get\" action=\"/mailmerge\" id=\"merge\">\n";
      auto m = std::dynamic_pointer_cast<MailMerge>(CreateObject(u"vexlan256.MailMerge"));
      bool on = true;
      Text cs = connection;
      m->Connection(cs);
      m->SysDebug(on);
      m->OnErrorOnly(on);
      Text refs;
      for (const Row& r : Rows(connection,
                               u"SELECT email_ref FROM email WHERE individual_ref IS "
                               u"NOT NULL ORDER BY email_ref")) {
        if (!refs.empty()) refs += u',';
        refs += r[0];
      }
      std::string recipients;
      for (const Row& r : Rows(connection,
                               u"SELECT e.email_ref, isNull(i.forenames + ' ', '') + "
                               u"isNull(i.surname, '') FROM email e JOIN individual i "
                               u"ON i.individual_ref = e.individual_ref ORDER BY "
                               u"e.email_ref"))
        recipients += "<option value=\"" + ToUtf8(r[0]) + "\"" +
                      (ToUtf8(r[0]) == std::to_string(email) ? " selected" : "") + ">" +
                      Html(r[1]) + "</option>";
      try {
        m->GetMergeFields(GetMergeFieldsArgs{group, true, connection});
        page += "<p>Group <input name=\"group\" id=\"group\" size=3 value=\"" +
                std::to_string(group) +
                "\"> merge fields: <select id=\"fields\" "
                "onchange=\"document.getElementById('body').value += this.value\">" +
                ToUtf8(m->ReturnMergeOptionsList()) + "</select></p>\n";
        page += "<p>Recipients of this mailing: <select id=\"recipients\" size=3>" +
                ToUtf8(m->GetEmailAddresses(GetEmailAddressesArgs{refs, connection})) +
                "</select></p>\n<p>Preview for: <select name=\"email\" id=\"email\">" + recipients +
                "</select></p>\n";
      } catch (const Error& e) {
        page += Plain(e, "The merge field list");
      }
      if (!m->LastError.empty()) {
        Log("MailMerge: " + ToUtf8(m->LastError));
        page += "<p class=\"error\" id=\"failure\">The merge fields could not be read.</p>\n";
      }
      page += "<p><textarea name=\"body\" id=\"body\" rows=5 cols=60>" + Html(body) +
              "</textarea></p>\n<p><input type=\"submit\" class=\"AnswerButton\" "
              "id=\"preview\" value=\"Preview\"></p>\n</form>\n";
      if (email > 0) {
        try {
          m->LastError.clear();
          const Text merged =
              m->BuildEmailText(BuildEmailTextArgs{body, email, group, true, connection});
          if (!m->LastError.empty()) {
            Log("BuildEmailText: " + ToUtf8(m->LastError));
            page += "<p class=\"error\" id=\"failure\">The preview could not be built.</p>\n";
          } else if (merged.empty()) {
            page +=
                "<p class=\"error\" id=\"failure\">A merge field has no value for this "
                "recipient.</p>\n";
          } else {
            page += "<h2>Preview</h2>\n<pre id=\"merged\">" + Html(merged) + "</pre>\n";
          }
        } catch (const Error& e) {
          page += Plain(e, "The preview");
        }
      }
      SendPage(res, "Mail merge", page);
    });
  });

  // ---- statements ----
  server.Get("/statements", [=](const httplib::Request&, httplib::Response& res) {
    Guarded(res, [&] {
      std::string list = "<ul id=\"programmes\">\n";
      for (const Row& r : Rows(connection,
                               u"SELECT ip.ind_prog_ref, i.forenames + ' ' + i.surname, "
                               u"p.description FROM ind_programme ip JOIN individual i ON "
                               u"i.individual_ref = ip.individual_ref JOIN cpd_programme p ON "
                               u"p.programme_ref = ip.programme_ref ORDER BY ip.ind_prog_ref"))
        list += "<li>" + Html(r[1]) + ": " + Html(r[2]) +
                " &mdash; <a class=\"download\" href=\"/statement.docx?programme=" + ToUtf8(r[0]) +
                "\">download the statement</a></li>\n";
      SendPage(res, "Development statements", list + "</ul>\n");
    });
  });

  server.Get("/statement.docx", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = ParseNumber(req.get_param_value("programme"));
      if (!ref || *ref <= 0) return SendError(res, 400, "Name a programme by number.");
      if (Rows(connection, u"SELECT 1 FROM ind_programme WHERE ind_prog_ref = " + Number(*ref))
              .empty())
        return SendError(res, 404, "There is no such programme.");
      const std::string templ = StatementTemplate();
      if (access(templ.c_str(), R_OK) != 0)
        return SendError(res, 500, "The statement template is missing on this server.");
      char name[] = "/tmp/vexlan256-statement-XXXXXX";
      const int fd = mkstemp(name);
      if (fd < 0) return SendError(res, 500, "No room to build the statement.");
      close(fd);
      const std::string out = std::string(name) + ".docx";
      std::remove(name);
      std::string failure;
      try {
        auto w = std::dynamic_pointer_cast<WordDoc>(CreateObject(u"vexlan256.WordDoc"));
        w->DNSConnectionString = connection;
        w->IndProgrammeRef = *ref;
        if (!w->GenerateCPDDocument(
                GenerateCPDDocumentArgs{FromUtf8(templ), FromUtf8(out), connection, {}})) {
          Log("GenerateCPDDocument: " + ToUtf8(w->ErrNo) + " " + ToUtf8(w->ErrDesc));
          failure = "The statement could not be built: " + ToUtf8(w->ErrDesc) + ".";
        }
      } catch (const Error& e) {
        Log("WordDoc: " + ToUtf8(e.description));
        failure = "The statement could not be built: " + ToUtf8(e.description) + ".";
      }
      std::ifstream file(out, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::remove(out.c_str());
      if (failure.empty() && bytes.empty()) failure = "The statement came out empty.";
      if (!failure.empty()) return SendError(res, 500, failure);
      res.set_header("Content-Disposition", "attachment; filename=\"statement.docx\"");
      res.set_content(bytes,
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    });
  });
}

}  // namespace vexlan256::site
