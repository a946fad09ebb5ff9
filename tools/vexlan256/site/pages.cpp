#include "site/pages.hpp"

#include <httplib.h>

#include "core/dispatch.hpp"
#include "site/address_pages.hpp"
#include "site/layout.hpp"
#include "site/person_page.hpp"
#include "site/site_data.hpp"

namespace vexlan256::site {

namespace {

// A note about the last save, when the save page sent the browser here.
std::string SaveNote(const httplib::Request& req, const std::vector<Person>& people) {
  const bool saved = req.has_param("saved");
  if (!saved && !req.has_param("unchanged")) return {};
  auto ref = ParseNumber(req.get_param_value(saved ? "saved" : "unchanged"));
  for (const Person& p : people)
    if (ref && p.ref == *ref)
      return "<p class=\"note\" id=\"note\">" +
             Html((saved ? u"Saved the address of " : u"Nothing changed in the address of ") +
                  p.Name()) +
             ".</p>\n";
  return {};
}

std::string PeopleTable(const std::vector<Person>& people) {
  std::string t =
      "<table class=\"list\" id=\"people\"><tr><th>person</th><th>main address</th>"
      "<th>postcode</th><th></th></tr>\n";
  for (const Person& p : people) {
    const std::string ref = std::to_string(p.ref);
    t += "<tr id=\"person-" + ref + "\"><td><a class=\"person\" href=\"/person?person=" + ref +
         "\">" + Html(p.Name()) + "</a></td><td class=\"address\">" + Html(p.address.displayName) +
         "</td><td>" + Html(p.address.postcode) + "</td><td><a href=\"/address?person=" + ref +
         "\">" + (p.address.linkRef ? "edit address" : "add address") + "</a></td></tr>\n";
  }
  return t + "</table>\n";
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
    t += "<tr><td>" + Html(c->progId) + "</td><td><code>" + Html(c->clsid) + "</code></td><td>" +
         members + "</td></tr>\n";
  }
  return t + "</table>\n";
}

}  // namespace

void Mount(httplib::Server& server, const std::string& dbPath) {
  const Text connection = FromUtf8("Driver=SQLite;Database=" + dbPath);
  // The pictures, script and style sheet the pages and the library's forms refer to.
  if (std::string dir = SiteDirectory(); !dir.empty()) server.set_mount_point("/", dir);

  server.Get("/", [connection](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      const std::vector<Person> people = People(connection);
      SendPage(res, "vexlan256 sample site",
               SaveNote(req, people) + "<p>Database: <code>" + Html(connection) +
                   "</code></p>\n<h2>People</h2>\n" + PeopleTable(people) + "<h2>Classes</h2>\n" +
                   ClassTable());
    });
  });
  MountAddressPages(server, connection);
  MountPersonPage(server, connection);
}

}  // namespace vexlan256::site
