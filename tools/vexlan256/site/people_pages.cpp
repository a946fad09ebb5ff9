#include "site/people_pages.hpp"

#include <httplib.h>

#include <algorithm>

#include "site/layout.hpp"
#include "site/people_form.hpp"
#include "site/site_data.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/dedupe.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::site {

namespace {

constexpr std::size_t kPageSize = 10;

// ---- the list ----

std::string PeopleTable(const std::vector<Person>& people, std::size_t from, std::size_t to) {
  std::string t =
      "<table class=\"list\" id=\"people\"><tr><th>person</th><th>main address</th>"
      "<th>postcode</th><th></th></tr>\n";
  for (std::size_t i = from; i < to; ++i) {
    const Person& p = people[i];
    const std::string ref = std::to_string(p.ref);
    t += "<tr id=\"person-" + ref + "\"><td><a class=\"person\" href=\"/person?person=" + ref +
         "\">" + Html(p.Name()) + "</a></td><td class=\"address\">" + Html(p.address.displayName) +
         "</td><td>" + Html(p.address.postcode) + "</td><td><a href=\"/address?person=" + ref +
         "\">" + (p.address.linkRef ? "edit address" : "add address") + "</a></td></tr>\n";
  }
  return t + "</table>\n";
}
// ---- the duplicate check ----

struct Duplicate {
  std::string message;      // a plain message when the check itself failed
  std::int32_t member = 0;  // the matching member, -1 for several
};

Duplicate FindDuplicate(const Text& connection, const PersonValues& v) {
  Duplicate d;
  try {
    auto check = std::dynamic_pointer_cast<dedupe>(CreateObject(u"vexlan256.dedupe"));
    check->DNSConnectionString = connection;
    Text k1 = u"individual.surname", v1 = v.surname;
    check->addColumns(k1, v1);
    if (!v.forenames.empty()) {
      Text k2 = u"individual.forenames", v2 = v.forenames;
      check->addColumns(k2, v2);
    }
    d.member = ToNumber(check->search());
  } catch (const Error& e) {
    Log("dedupe: " + std::to_string(e.number) + " " + ToUtf8(e.description));
    d.message = "The duplicate check could not be made; the details are in the server's log.";
  }
  return d;
}

void SendNewPerson(httplib::Response& res, const Text& connection, const httplib::Request& req,
                   const PersonValues& v, const std::string& top, int status = 200) {
  auto a = Contacts(connection, req);
  std::string rows = PersonRows(*a, connection, v, false, 16 | 256);
  SendPage(res, "New person",
           top +
               "<form method=\"post\" action=\"/person/create\" id=\"newperson\">\n"
               "<table class=\"form\">\n" +
               rows +
               "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"create\" "
               "value=\"Save the new person\"> <a href=\"/\">Cancel</a></p>\n</form>\n",
           status);
}

// The details the quick form may ask for, by posted name, with their captions.
const std::pair<const char*, const char*> kQuickFields[] = {
    {"Title", "Title"},           {"Forename", "First name(s)"},    {"Surname", "Surname"},
    {"salutation", "Salutation"}, {"Honours", "Honours"},           {"DOB", "Date of birth"},
    {"Email", "E-mail"},          {"Telephone", "Telephone number"}};

// The rows a form was built with, their inputs given back what a refused post typed.
std::string Refill(std::string html, const httplib::Request& req) {
  for (const auto& [name, value] : req.params) {
    if (name == "Gender") continue;  // radio buttons: one id for each choice
    const auto at = html.find("id=\"" + name + "\"");
    if (at == std::string::npos) continue;
    const auto end = html.find('>', at);
    const auto from = html.find("value=\"", at);
    if (from == std::string::npos || from > end) continue;
    const auto to = html.find('"', from + 7);
    if (to == std::string::npos) continue;
    html.replace(from + 7, to - from - 7, Html(value));
  }
  return html;
}

// The quick-details page: what is still missing of the person's details, the form given
// back what a refused post typed.
void SendQuick(httplib::Response& res, const Text& connection, const httplib::Request& req,
               const Person& p, const std::string& top, int status = 200) {
  const PersonValues v = Stored(connection, p);
  auto a = Contacts(connection, req);
  Text tel;
  for (const Telephone& t : Telephones(connection, "individual_ref", p.ref))
    if (t.main == u"Y") tel = t.number;
  constexpr std::int16_t kWanted = 2 | 4 | 8 | 16 | 64 | 128 | 256;
  BuildGrabDetailsArgs args{.detailsbitwise = kWanted,
                            .emptybitwise = kWanted,
                            .sfTitle = v.title,
                            .sfForename = v.forenames,
                            .sfSurname = v.surname,
                            .sfDOB = v.dob,
                            .sfGender = v.gender,
                            .sfEmail = v.email,
                            .sfTelNo = tel,
                            .sfEmailType = ToNumber(Lookup(connection, u"EML")),
                            .sfEmailTypeList = EmailTypeList(connection),
                            .sfTelephoneType = ToNumber(Lookup(connection, u"TEL")),
                            .sfTelephoneTypeList = TelephoneTypeList(connection),
                            .sfSalutation = v.salutation,
                            .sfHonours = v.honours,
                            .detailsbitwise1 = 2 | 4,
                            .emptybitwise1 = 2 | 4};
  const std::string rows = Refill(ToUtf8(a->BuildGrabDetails(args).ToText()), req);
  const std::string ref = std::to_string(p.ref);
  std::string body = top;
  if (rows.find("<tr") == std::string::npos)
    body += "<p id=\"complete\">We have all the details we ask for.</p>\n";
  else
    body +=
        "<form method=\"post\" action=\"/quick/save\" id=\"quickform\">\n<input "
        "type=\"hidden\" name=\"person\" value=\"" +
        ref + "\">\n<table class=\"form\">\n" + rows +
        "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" "
        "value=\"Save\"></p>\n</form>\n";
  body += "<p><a href=\"/person?person=" + ref + "\">Back to the person</a></p>\n";
  SendPage(res, "Missing details of " + ToUtf8(p.Name()), body, status);
}

}  // namespace

std::string PeopleSection(const Text& connection, const httplib::Request& req) {
  const Text search = Posted(req, "q");
  // The page asked for, read in SQL; past the end, pages nearer the first are tried until
  // one has people.
  std::size_t page = static_cast<std::size_t>(
      std::clamp<std::int32_t>(ParseNumber(req.get_param_value("page")).value_or(1), 1, 1000000));
  PeoplePage shown = PeopleOnPage(connection, search, page, kPageSize);
  while (shown.people.empty() && page > 1)
    shown = PeopleOnPage(connection, search, page = std::min(page - 1, page / 2 + 1), kPageSize);
  std::string s =
      "<form method=\"get\" action=\"/\" id=\"search\"><p><input type=\"search\" name=\"q\" "
      "id=\"q\" value=\"" +
      Html(search) +
      "\" placeholder=\"name or postcode\"> <input type=\"submit\" value=\"Search\"> "
      "<a href=\"/person/new\" id=\"newperson\">New person</a></p></form>\n";
  if (shown.people.empty())
    s += "<p id=\"nomatch\">Nobody matches &ldquo;" + Html(search) + "&rdquo;.</p>\n";
  else
    s += PeopleTable(shown.people, 0, shown.people.size());
  if (page > 1 || shown.more) {
    // The first page, the two before this one, this one and the next.
    s += "<p class=\"pager\" id=\"pager\">";
    const std::string q =
        search.empty() ? "" : "&amp;q=" + Html(UrlEncode(req.get_param_value("q")));
    auto link = [&](std::size_t p) {
      return "<a href=\"/?page=" + std::to_string(p) + q + "\">" + std::to_string(p) + "</a>";
    };
    if (page > 3) s += link(1) + (page > 4 ? " &hellip; " : "");
    for (std::size_t p = page > 2 ? page - 2 : 1; p < page; ++p) s += link(p);
    s += "<span>" + std::to_string(page) + "</span>";
    if (shown.more) s += link(page + 1);
    s += "</p>\n";
  }
  return s;
}
void MountPeoplePages(httplib::Server& server, const Text& connection) {
  auto person = [connection](const httplib::Request& req, const char* name) {
    return RequestedPerson(connection, req, name);
  };
  const auto malformed = Malformed;

  server.Get("/person", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "person")) return;
      auto p = person(req, "person");
      if (!p) return SendError(res, 404, "There is no such person.");
      std::string top;
      if (req.has_param("saved")) top = Note("Saved the details of " + ToUtf8(p->Name()) + ".");
      if (req.has_param("unchanged")) top = Note("Nothing was changed.");
      if (req.has_param("created"))
        top = Note("Created " + ToUtf8(p->Name()) + " as a new person.");
      if (req.has_param("added")) top = Note("Added the telephone number.");
      if (req.has_param("default")) top = Note("That number is now the default.");
      // What a save wrote, as the save page listed it.
      if (const std::string what = req.get_param_value("what"); !what.empty())
        top = Note("Saved " + what + " of " + ToUtf8(p->Name()) + ".");
      const PersonValues stored = Stored(connection, *p);
      if (const Text proposed = Posted(req, "salutation");
          !proposed.empty() && proposed != stored.salutation)
        top +=
            "<form method=\"post\" action=\"/person/save\" class=\"match\" "
            "id=\"salutation-offer\"><input type=\"hidden\" name=\"person\" value=\"" +
            std::to_string(p->ref) + "\"><input type=\"hidden\" name=\"Salutation\" value=\"" +
            Html(proposed) + "\"><p>The salutation still reads &ldquo;" + Html(stored.salutation) +
            "&rdquo;. <button type=\"submit\" class=\"AnswerButton\" "
            "id=\"update-salutation\">Change it to &ldquo;" +
            Html(proposed) + "&rdquo;</button></p></form>\n";
      SendPersonPage(res, connection, req, *p, stored, top);
    });
  });

  PostForm(server, "/person/save", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (!req.has_param("person")) return SendError(res, 400, "The form did not name a person.");
      auto p = person(req, "person");
      if (!p) return SendError(res, 400, "There is no such person.");
      const PersonValues before = Stored(connection, *p);
      PersonValues v = FromPost(req, before);
      std::string iso;
      std::vector<std::string> m = CheckPerson(connection, v, &iso);
      for (const Telephone& t : Telephones(connection, "individual_ref", p->ref)) {
        const std::string d = std::to_string(t.ref);
        auto tm = CheckTelephone(connection, Posted(req, ("TelephoneStd" + d).c_str()),
                                 Posted(req, ("Telephone" + d).c_str()),
                                 Posted(req, ("TelephoneExt" + d).c_str()));
        m.insert(m.end(), tm.begin(), tm.end());
      }
      if (!m.empty()) return SendPersonPage(res, connection, req, *p, v, Messages(m));
      auto a = Contacts(connection, req);
      std::vector<std::string> saved;
      // The name, the e-mail and every number land together, or nothing does.
      if (std::string failed =
              SaveAsOneUnit([&] { saved = SavePerson(connection, req, *a, *p, before, v, iso); });
          !failed.empty())
        return SendPersonPage(res, connection, req, *p, v,
                              Messages({failed, "What you typed is still in the form."}), 500);
      // A new surname that the unchanged salutation still names: the page offers the
      // salutation with the new surname.
      std::string offer;
      if (before.surname != v.surname && !before.surname.empty() && !v.surname.empty() &&
          v.salutation == before.salutation)
        if (const auto at = v.salutation.find(before.surname); at != Text::npos) {
          Text proposed = v.salutation;
          proposed.replace(at, before.surname.size(), v.surname);
          offer = "&salutation=" + UrlEncode(ToUtf8(proposed));
        }
      res.set_redirect(
          "/person?person=" + std::to_string(p->ref) +
              (saved.empty() ? "&unchanged=1" : "&saved=1&what=" + UrlEncode(SavedList(saved))) +
              offer,
          303);
    });
  });

  PostForm(server, "/person/telephone/main",
           [=](const httplib::Request& req, httplib::Response& res) {
             Guarded(res, [&] {
               auto p = person(req, "person");
               auto ref = PostedNumber(req, "main_ref");
               if (!p || !ref || *ref <= 0) return SendError(res, 400, "Name a person's number.");
               bool owned = false;
               std::int32_t type = 0;
               for (const Telephone& t : Telephones(connection, "individual_ref", p->ref))
                 if (t.ref == *ref) {
                   owned = true;
                   type = t.type;
                 }
               if (!owned) return SendError(res, 400, "That is not one of this person's numbers.");
               auto a = Contacts(connection, req);
               // The owner is named so that the person's other numbers of the kind lose
               // their default mark; every other column is left as it is.
               UpdateTelephoneNumberArgs u{.TelephoneRef = *ref,
                                           .TeleType = type,
                                           .individualRef = p->ref,
                                           .organisationRef = -1,
                                           .STD = u"Blank",
                                           .Number = u"Blank",
                                           .Extension = u"Blank",
                                           .Main = u"Y",
                                           .ValidFrom = u"",
                                           .ValidTo = u"",
                                           .Comments = u"Blank"};
               if (std::string failed = SaveAsOneUnit([&] {
                     Write(*a, "UpdateTelephoneNumber", "the default number",
                           [&] { a->UpdateTelephoneNumber(u); });
                   });
                   !failed.empty())
                 return SendPersonPage(res, connection, req, *p, Stored(connection, *p),
                                       Messages({failed}), 500);
               res.set_redirect("/person?person=" + std::to_string(p->ref) + "&default=1", 303);
             });
           });

  PostForm(server, "/person/telephone", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto p = person(req, "person");
      if (!p) return SendError(res, 400, "There is no such person.");
      const Text std = Posted(req, "TelephoneStdNew"), number = Posted(req, "TelephoneNew"),
                 ext = Posted(req, "TelephoneExtNew");
      auto type = PostedNumber(req, "TelType");
      std::vector<std::string> m = CheckTelephone(connection, std, number, ext);
      if (number.empty()) m.push_back("Telephone: give the number to add.");
      if (!type || *type <= 0) m.push_back("Telephone type: choose a type.");
      if (!m.empty())
        return SendPersonPage(res, connection, req, *p, Stored(connection, *p), Messages(m));
      auto a = Contacts(connection, req);
      InsertTelephoneNumberArgs args{.TeleType = *type,
                                     .individualRef = p->ref,
                                     .STD = std,
                                     .Number = number,
                                     .Extension = ext,
                                     .Main = req.has_param("main") ? u"Y" : u"N",
                                     .ValidFrom = u"getdate()"};
      if (std::string failed = SaveAsOneUnit([&] {
            Write(*a, "InsertTelephoneNumber", "the number " + ToUtf8(number),
                  [&] { a->InsertTelephoneNumber(args); });
          });
          !failed.empty())
        return SendPersonPage(res, connection, req, *p, Stored(connection, *p), Messages({failed}),
                              500);
      res.set_redirect("/person?person=" + std::to_string(p->ref) + "&added=1", 303);
    });
  });

  // Quick details: only what is still missing is asked for.
  server.Get("/quick", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "person")) return;
      auto p = person(req, "person");
      if (!p) return SendError(res, 404, "There is no such person.");
      SendQuick(res, connection, req, *p,
                req.has_param("saved") ? Note("Saved the details you gave, thank you.") : "");
    });
  });

  PostForm(server, "/quick/save", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto p = person(req, "person");
      if (!p) return SendError(res, 400, "There is no such person.");
      const PersonValues before = Stored(connection, *p);
      // Only the missing fields were asked; the others keep their stored values.
      PersonValues v = FromPost(req, before, "salutation");
      std::string iso;
      std::vector<std::string> m = CheckPerson(connection, v, &iso);
      const Text number = Posted(req, "Telephone"), std = Posted(req, "TelephoneStd"),
                 ext = Posted(req, "TelephoneExt");
      auto tm = CheckTelephone(connection, std, number, ext);
      m.insert(m.end(), tm.begin(), tm.end());
      // A form sent with every detail it asked for still empty saves nothing: each empty
      // one is named.
      std::vector<std::string> empty;
      for (const auto& [field, caption] : kQuickFields)
        if (req.has_param(field) && Posted(req, field).empty())
          empty.push_back(std::string(caption) + ": still missing; fill it in to save it.");
      bool any = req.has_param("Gender");
      for (const auto& [field, caption] : kQuickFields)
        if (req.has_param(field) && !Posted(req, field).empty()) any = true;
      if (!any && !empty.empty()) {
        empty.insert(empty.begin(), "Nothing was saved: every detail was left empty.");
        m.insert(m.end(), empty.begin(), empty.end());
      }
      if (!m.empty()) return SendQuick(res, connection, req, *p, Messages(m), 400);
      auto a = Contacts(connection, req);
      if (iso.empty()) iso = IsoDate(ToUtf8(before.dob)).value_or("");
      if (std::string failed = SaveAsOneUnit([&] {
            SavePerson(connection, req, *a, *p, before, v, iso);
            if (!number.empty()) {
              Write(*a, "InsertTelephoneNumber", "the telephone number " + ToUtf8(number), [&] {
                InsertMainNumber(*a, connection, PostedNumber(req, "TelephoneType").value_or(0),
                                 p->ref, 0, std, number, ext);
              });
            }
          });
          !failed.empty())
        return SendQuick(res, connection, req, *p,
                         Messages({failed, "What you typed is still in the form."}), 500);
      res.set_redirect("/quick?person=" + std::to_string(p->ref) + "&saved=1", 303);
    });
  });

  server.Get("/person/new", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] { SendNewPerson(res, connection, req, {}, {}); });
  });

  PostForm(server, "/person/create", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      PersonValues v = FromPost(req);
      std::string iso;
      std::vector<std::string> m = CheckPerson(connection, v, &iso);
      const Text number = Posted(req, "Telephone"), std = Posted(req, "TelephoneStd"),
                 ext = Posted(req, "TelephoneExt");
      auto tm = CheckTelephone(connection, std, number, ext);
      m.insert(m.end(), tm.begin(), tm.end());
      if (req.params.empty()) return SendError(res, 400, "The form arrived empty.");
      if (!m.empty()) return SendNewPerson(res, connection, req, v, Messages(m));
      if (!req.has_param("go_on")) {
        const Duplicate d = FindDuplicate(connection, v);
        std::string top;
        if (!d.message.empty()) {
          top = "<div class=\"match\" id=\"match\"><p id=\"failure\">" + Html(d.message) +
                " You may save the new person anyway.</p>\n";
        } else if (d.member != 0) {
          top = "<div class=\"match\" id=\"match\"><p>";
          if (d.member > 0) {
            auto who = Rows(connection,
                            u"SELECT isNull(individual_ref, 0), account_name FROM "
                            u"member WHERE member_ref = " +
                                Number(d.member));
            const std::string ind = who.empty() ? "0" : ToUtf8(who[0][0]);
            top +=
                "This person may already be a member: <a id=\"open-match\" "
                "href=\"/person?person=" +
                ind + "\">" + Html(who.empty() ? Text() : who[0][1]) + "</a> (member " +
                std::to_string(d.member) + ").";
          } else {
            top += "Several members have this name; <a id=\"open-match\" href=\"/?q=" +
                   Html(UrlEncode(ToUtf8(v.surname))) + "\">see them</a>.";
          }
          top += "</p>\n";
        }
        if (!top.empty()) {
          // The button sends the form below as it is then, with any corrections made
          // after this warning.
          top +=
              "<p><button type=\"submit\" form=\"newperson\" name=\"go_on\" value=\"1\" "
              "class=\"AnswerButton\" id=\"go-on\">Save as a new person anyway</button> "
              "(what the form below holds is saved)</p>\n</div>\n";
          return SendNewPerson(res, connection, req, v, top);
        }
      }
      auto a = Contacts(connection, req);
      AddIndividualArgs args{.Title = v.title,
                             .Forenames = v.forenames,
                             .Surname = v.surname,
                             .Gender = v.gender,
                             .DateOfBirth = FromUtf8(iso),
                             .Honours = v.honours,
                             .Salutation = v.salutation};
      // The person, the e-mail and the number land together, or nothing does.
      std::int32_t ref = 0;
      if (std::string failed = SaveAsOneUnit([&] {
            ref = a->AddIndividual(args);
            if (ref <= 0) {
              Check(*a, "AddIndividual", "the new person");
              throw NotSaved{"Nothing was saved: the new person could not be stored."};
            }
            if (!v.email.empty())
              InsertMainEmail(connection, "individual_ref", ref, v.emailType, v.email);
            if (!number.empty()) {
              Write(*a, "InsertTelephoneNumber", "the telephone number " + ToUtf8(number),
                    [&] { InsertMainNumber(*a, connection, 0, ref, 0, std, number, ext); });
            }
          });
          !failed.empty())
        return SendNewPerson(res, connection, req, v,
                             Messages({failed, "What you typed is still in the form."}), 500);
      res.set_redirect("/person?person=" + std::to_string(ref) + "&created=1", 303);
    });
  });
}

}  // namespace vexlan256::site
