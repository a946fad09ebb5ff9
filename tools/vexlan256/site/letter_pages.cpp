#include "site/letter_pages.hpp"

#include <httplib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <vector>

#include "site/address_object.hpp"
#include "site/layout.hpp"
#include "site/merge_options.hpp"
#include "site/site_data.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/mailmerge.hpp"
#include "vexlan256/worddoc.hpp"

namespace vexlan256::site {

namespace {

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

void MountLetterPages(httplib::Server& server, const Text& connection) {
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
      int status = 200;
      FillHostDictionaries(connection, 1);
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
        // The group is the user group of the mailing: it decides which merge fields may be
        // used (web_mailmerge_permission). A field picked from the list goes into the text
        // at the cursor (common/mailmerge.js).
        page +=
            "<p><label for=\"group\">User group</label> <input name=\"group\" id=\"group\" "
            "size=3 value=\"" +
            std::to_string(group) +
            "\" aria-describedby=\"group-help\"> <small id=\"group-help\">The user group "
            "of this mailing decides which merge fields it may use (in the sample, 1 for "
            "people, 3 for organisations).</small></p>\n<p><label for=\"fields\">Merge "
            "field to insert at the cursor</label> <select id=\"fields\">"
            "<option value=\"\">(choose a field)</option>" +
            EncodedMergeOptions(m->ReturnMergeOptionsList(), connection, group) + "</select></p>\n";
        page +=
            "<p><label for=\"recipients\">Recipients of this mailing</label> <select "
            "id=\"recipients\" size=3>" +
            ToUtf8(m->GetEmailAddresses(GetEmailAddressesArgs{refs, connection})) +
            "</select></p>\n<p><label for=\"email\">Preview for</label> <select "
            "name=\"email\" id=\"email\">" +
            recipients + "</select></p>\n";
      } catch (const Error& e) {
        page += Plain(e, "The merge field list");
        status = 500;
      }
      if (!m->LastError.empty()) {
        Log("MailMerge: " + ToUtf8(m->LastError));
        page += "<p class=\"error\" id=\"failure\">The merge fields could not be read.</p>\n";
      }
      page +=
          "<p><label for=\"body\">Text of the e-mail</label><textarea name=\"body\" "
          "id=\"body\" rows=5 cols=60>" +
          Html(body) +
          "</textarea></p>\n<p><input type=\"submit\" class=\"AnswerButton\" "
          "id=\"preview\" value=\"Preview\"></p>\n</form>\n";
      if (email > 0) {
        try {
          m->LastError.clear();
          // A preview is a GET: the merge statements run on a connection that cannot write.
          const Text merged = m->BuildEmailText(BuildEmailTextArgs{
              body, email, group, true, connection + u";ApplicationIntent=ReadOnly"});
          if (!m->LastError.empty()) {
            Log("BuildEmailText: " + ToUtf8(m->LastError));
            page += "<p class=\"error\" id=\"failure\">The preview could not be built.</p>\n";
          } else if (merged.empty()) {
            // Which markers have no value: each is merged alone.
            std::string missing;
            for (std::size_t at = body.find(u'['); at != Text::npos; at = body.find(u'[', at + 1)) {
              const std::size_t end = body.find(u']', at);
              if (end == Text::npos) break;
              const Text marker = body.substr(at, end - at + 1);
              if (missing.find(ToUtf8(marker)) != std::string::npos) continue;
              if (m->BuildEmailText(BuildEmailTextArgs{marker, email, group, true, connection})
                      .empty())
                missing += (missing.empty() ? "" : ", ") + ToUtf8(marker);
            }
            std::string who;
            for (const Row& r : Rows(connection,
                                     u"SELECT isNull(i.forenames + ' ', '') + isNull(i.surname, "
                                     u"'') FROM email e JOIN individual i ON i.individual_ref = "
                                     u"e.individual_ref WHERE e.email_ref = " +
                                         Number(email)))
              who = ToUtf8(r[0]);
            page += "<p class=\"error\" id=\"failure\">" +
                    Html((missing.empty() ? std::string("A merge field") : missing) +
                         (missing.find(',') != std::string::npos ? " have" : " has") +
                         " no value for " + (who.empty() ? "this recipient" : who) +
                         ": leave it out of the text, or preview for another recipient.") +
                    "</p>\n";
          } else {
            page += "<h2>Preview</h2>\n<pre id=\"merged\">" + Html(merged) + "</pre>\n";
          }
        } catch (const Error& e) {
          page += Plain(e, "The preview");
          status = 500;
        }
        Text again = connection;  // later calls on this thread may write again
        m->Connection(again);
      }
      page += "<script src=\"/common/mailmerge.js\"></script>\n";
      SendPage(res, "Mail merge", page, status);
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
      const auto who = Rows(connection,
                            u"SELECT isNull(i.forenames + ' ', '') + isNull(i.surname, ''), "
                            u"isNull(p.description, '') FROM ind_programme ip JOIN individual i "
                            u"ON i.individual_ref = ip.individual_ref LEFT JOIN cpd_programme p "
                            u"ON p.programme_ref = ip.programme_ref WHERE ip.ind_prog_ref = " +
                                Number(*ref));
      if (who.empty()) return SendError(res, 404, "There is no such programme.");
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
        // The member's bookmarks: the label name, and the main address (a column whose
        // name holds "Address" carries a location and is filled with its postal address).
        Text member =
            u"SELECT i.label_name AS memberName, il.location_ref AS memberAddress FROM "
            u"ind_programme ip JOIN individual i ON i.individual_ref = ip.individual_ref "
            u"LEFT JOIN individual_loc il ON il.ind_loc_ref = (SELECT max(x.ind_loc_ref) FROM "
            u"individual_loc x WHERE x.individual_ref = i.individual_ref AND x.main_location = "
            u"'Y' AND (x.valid_to IS NULL OR x.valid_to > getdate())) WHERE ip.ind_prog_ref = " +
            Number(*ref);
        w->AddSqlBookMark(member);
        if (!w->GenerateCPDDocument(
                GenerateCPDDocumentArgs{FromUtf8(templ), FromUtf8(out), connection, {}})) {
          Log("GenerateCPDDocument: " + ToUtf8(w->ErrNo) + " " + ToUtf8(w->ErrDesc));
          failure = "The statement could not be built; the details are in the server's log.";
        }
      } catch (const Error& e) {
        Log("WordDoc: " + ToUtf8(e.description));
        failure = "The statement could not be built; the details are in the server's log.";
      }
      std::ifstream file(out, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::remove(out.c_str());
      if (failure.empty() && bytes.empty()) failure = "The statement came out empty.";
      if (!failure.empty()) return SendError(res, 500, failure);
      // Named after the member and the programme: a plain fallback, and the name itself
      // for browsers that read filename* (RFC 6266).
      const std::string fileName = "Statement " + ToUtf8(who[0][0]) + " - " + ToUtf8(who[0][1]);
      std::string plain;
      for (unsigned char c : fileName)
        plain += std::isalnum(c) || c == ' ' || c == '-' || c == '.' ? static_cast<char>(c) : '_';
      res.set_header("Content-Disposition", "attachment; filename=\"" + plain +
                                                ".docx\"; filename*=UTF-8''" + UrlEncode(fileName) +
                                                ".docx");
      res.set_content(bytes,
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    });
  });
}

}  // namespace vexlan256::site
