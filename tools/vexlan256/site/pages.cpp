#include "site/pages.hpp"

#include <httplib.h>

#include "core/dispatch.hpp"
#include "site/address_pages.hpp"
#include "site/guard.hpp"
#include "site/layout.hpp"
#include "site/letter_pages.hpp"
#include "site/organisation_pages.hpp"
#include "site/other_pages.hpp"
#include "site/people_pages.hpp"
#include "site/site_data.hpp"

namespace vexlan256::site {

namespace {

// A note about the last save, when the save page sent the browser here.
std::string SaveNote(const httplib::Request& req, const Text& connection) {
  const bool saved = req.has_param("saved");
  if (!saved && !req.has_param("unchanged")) return {};
  auto ref = ParseNumber(req.get_param_value(saved ? "saved" : "unchanged"));
  if (!ref) return {};
  if (const auto found = FindPerson(connection, *ref)) {
    const Person& p = *found;
    return "<p class=\"note\" id=\"note\" role=\"status\">" +
           Html((saved ? u"Saved the address of " : u"Nothing changed in the address of ") +
                p.Name()) +
           "." +
           (req.get_param_value("how") == "place"
                ? " It was changed in place, for everyone at this address."
            : req.get_param_value("how") == "new"
                ? " It is a new address of their own; anyone else at the old one keeps it."
                : "") +
           "</p>\n";
  }
  return {};
}

std::string ClassTable() {
  std::string t =
      "<table class=\"list\"><tr><th>programmatic name</th><th>class identifier</th>"
      "<th>members</th></tr>\n";
  for (const ClassInfo* c : AllClasses()) {
    std::string members;
    Text last;
    for (const auto& m : c->members) {
      if (m.name == last) continue;  // a property's Get and Let are one member
      last = m.name;
      if (!members.empty()) members += ", ";
      members += Html(m.name);
    }
    t += "<tr><td>" + Html(c->progId) + "</td><td><code>" + Html(c->clsid) +
         "</code></td><td class=\"members\">" + members + "</td></tr>\n";
  }
  return t + "</table>\n";
}

}  // namespace

void Mount(httplib::Server& server, const std::string& dbPath) {
  const Text connection = FromUtf8("Driver=SQLite;Database=" + dbPath);
  // The pictures, script and style sheet the pages and the library's forms refer to.
  if (std::string dir = VendorDirectory(); !dir.empty()) server.set_mount_point("/vendor", dir);
  if (std::string dir = SiteDirectory(); !dir.empty()) server.set_mount_point("/", dir);

  // The administrator's home: people (search first) and organisations.
  server.Get("/", [connection](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      SendPage(res, "People and organisations",
               SaveNote(req, connection) + "<section id=\"people-section\"><h2>People</h2>\n" +
                   PeopleSection(connection, req) +
                   "</section>\n<section id=\"organisations-section\"><h2>Organisations</h2>\n" +
                   OrganisationSection(connection) + "</section>\n");
    });
  });
  // What this installation is: its database and the classes the library provides.
  server.Get("/about", [connection](const httplib::Request&, httplib::Response& res) {
    Guarded(res, [&] {
      SendPage(res, "About this installation",
               "<p>Database: <code id=\"database\">" + Html(connection) +
                   "</code></p>\n<h2>Classes</h2>\n<p>Every public class of the library, by "
                   "the programmatic name a page creates it with.</p>\n<div "
                   "class=\"overflow-auto\">" +
                   ClassTable() + "</div>\n");
    });
  });
  // Every error answer is a page of the site; a handler that set its own body keeps it.
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 404)
          SendError(res, 404, "There is no page at " + req.path + " on this site.");
        else if (res.status == 413)
          SendError(res, 413, "The form sent more than this site accepts. Go back and shorten it.");
        else if (res.status == 400 && req.method == "POST")
          SendError(res, 400, "The form arrived empty or unreadable; nothing was saved.");
        else
          SendError(res, res.status, "The site could not answer this request.");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown failure";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        Log(req.method + " " + req.path + ": " + what);
        SendError(res, 500, "The site could not do that just now; the details are in the log.");
      });
  // Above the forms' own limit, which PostForm applies with its own page.
  server.set_payload_max_length(2 * kMaxPost);
  InstallRequestLayer(server);
  MountAddressPages(server, connection);
  MountPeoplePages(server, connection);
  MountOrganisationPages(server, connection);
  MountOtherPages(server, connection);
  MountLetterPages(server, connection);
}

}  // namespace vexlan256::site
