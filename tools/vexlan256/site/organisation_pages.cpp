#include "site/organisation_pages.hpp"

#include <httplib.h>

#include <algorithm>

#include "site/address_object.hpp"
#include "site/layout.hpp"
#include "site/people_form.hpp"
#include "site/site_data.hpp"
#include "vexlan256/address.hpp"

namespace vexlan256::site {

namespace {

// ---- organisations ----

struct Organisation {
  std::int32_t ref = 0, type = 0, status = 0;
  Text name, email, telStd, telNo, telExt;
  std::int32_t emailType = 0, telType = 0, emailRef = 0, telRef = 0;
};

std::optional<Organisation> FindOrganisation(const Text& connection, std::int32_t ref) {
  auto rows =
      Rows(connection,
           u"SELECT o.organisation_ref, isNull(o.type, 0), isNull(o.status, 0), "
           u"isNull(o.company_name, ''), isNull(e.email_address, ''), isNull(e.type, 0), "
           u"isNull(e.email_ref, 0) "
           u"FROM organisation o LEFT JOIN email e ON e.email_ref = (SELECT "
           u"max(x.email_ref) FROM email x WHERE x.organisation_ref = o.organisation_ref "
           u"AND (x.valid_to IS NULL OR x.valid_to > getdate())) WHERE o.organisation_ref = " +
               Number(ref));
  if (rows.empty()) return std::nullopt;
  Organisation o;
  o.ref = ToNumber(rows[0][0]);
  o.type = ToNumber(rows[0][1]);
  o.status = ToNumber(rows[0][2]);
  o.name = rows[0][3];
  o.email = rows[0][4];
  o.emailType = ToNumber(rows[0][5]);
  o.emailRef = ToNumber(rows[0][6]);
  for (const Telephone& t : Telephones(connection, "organisation_ref", ref))
    if (t.main == u"Y" && o.telNo.empty()) {
      o.telStd = t.std;
      o.telNo = t.number;
      o.telExt = t.extension;
      o.telType = t.type;
      o.telRef = t.ref;
    }
  return o;
}

Text TypeListOf(const Text& connection, const char16_t* typeCode) {
  Text list;
  for (const Row& r :
       Rows(connection,
            u"SELECT l.lookup_ref FROM lookup l JOIN lookup_type lt ON "
            u"lt.lookup_type_ref = l.lookup_type_ref WHERE lt.lookup_type_code = " +
                SqlText(typeCode) + u" AND " + Current(u"l") + u" ORDER BY l.sort_order")) {
    if (!list.empty()) list += u',';
    list += r[0];
  }
  return list;
}

// Company form rows: e-mail and telephone rows are shown (sfCustom governs e-mail by bit
// 256); type and status lists.
constexpr std::int16_t kCompanyRows = 2 | 16 | 256 | 2048;

std::string CompanyRows(address& a, const Text& connection, const Organisation& o, bool isUpdate) {
  BuildCompanyArgs args{
      .detailsbitwise = kCompanyRows,
      .mandatorybitwise = 0,
      .IsUpdate = isUpdate,
      .readOnly = u"",
      .sfCompanyName = o.name,
      .sfEmail = o.email,
      .sfTelSTD = o.telStd,
      .sfTelNo = o.telNo,
      .sfTelExt = o.telExt,
      .Override = true,
      .sfEmailType = o.emailType ? o.emailType : ToNumber(Lookup(connection, u"EMLW")),
      .sfEmailTypeList = EmailTypeList(connection),
      .sfTelephoneType = o.telType ? o.telType : ToNumber(Lookup(connection, u"TEL")),
      .sfTelephoneTypeList = TelephoneTypeList(connection),
      .sfCustom = true,
      .sfOrgType = u"Y",
      .sfOrgTypeList = TypeListOf(connection, u"ORGT"),
      .sfOrgTypeRef = o.type,
      .sfOrgSts = u"Y",
      .sfOrgStsList = TypeListOf(connection, u"ORGS"),
      .sfOrgStsRef = o.status};
  return ToUtf8(a.BuildCompany(args).ToText());
}

std::string PostedOrgType(const httplib::Request& req, const char* a, const char* b) {
  return req.has_param(a) ? req.get_param_value(a) : req.get_param_value(b);
}

// An organisation's current main address, as the address form shows it (link 0: none).
struct OrgAddress {
  std::int32_t link = 0, type = 0;
  Text countryRef, displayName, add1, add2, add3, town, county, postcode, comments;
};

OrgAddress FindOrgAddress(const Text& connection, std::int32_t org) {
  OrgAddress a;
  for (const Row& r :
       Rows(connection,
            u"SELECT ol.org_loc_ref, isNull(ol.type, 0), isNull(l.country_ref, 0), "
            u"isNull(l.display_name, ''), isNull(l.address1, ''), isNull(l.address2, ''), "
            u"isNull(l.address3, ''), isNull(l.town, ''), isNull(l.county, ''), "
            u"isNull(l.postcode, ''), isNull(ol.comments, '') FROM organisation_loc ol JOIN "
            u"location l ON l.location_ref = ol.location_ref WHERE ol.org_loc_ref = (SELECT "
            u"max(x.org_loc_ref) FROM organisation_loc x WHERE x.organisation_ref = " +
                Number(org) + u" AND x.main_location = 'Y' AND " + Current(u"x") + u")"))
    a = {ToNumber(r[0]), ToNumber(r[1]), r[2] == u"0" ? Text() : r[2],
         r[3],           r[4],           r[5],
         r[6],           r[7],           r[8],
         r[9],           r[10]};
  return a;
}

// The organisation page: its form (with `o`'s values, the stored ones or what a refused
// post typed) and its contacts.
void SendOrgPage(httplib::Response& res, const Text& connection, const httplib::Request& req,
                 const Organisation& o, const std::string& top, int status = 200) {
  auto a = Contacts(connection, req);
  const std::string r = std::to_string(o.ref);
  std::string contacts;
  for (const Row& c : Rows(connection,
                           u"SELECT c.individual_ref, isNull(c.display_name, ''), "
                           u"isNull(c.job_title, '') FROM contact c WHERE c.organisation_ref = " +
                               Number(o.ref) + u" ORDER BY c.contact_ref"))
    contacts += "<li><a href=\"/person?person=" + ToUtf8(c[0]) + "\">" + Html(c[1]) + "</a>" +
                (c[2].empty() ? "" : ", " + Html(c[2])) + "</li>\n";
  if (contacts.empty()) contacts = "<li>No contacts yet.</li>\n";
  const std::string body =
      top +
      "<form method=\"post\" action=\"/organisation/save\" id=\"orgform\">\n<input "
      "type=\"hidden\" name=\"org\" value=\"" +
      r + "\">\n<table class=\"form\">\n" + CompanyRows(*a, connection, o, true) +
      "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" "
      "value=\"Save organisation\"></p>\n</form>\n<h2>Contacts</h2>\n<ul "
      "id=\"contacts\">\n" +
      contacts + "</ul>\n<p><a id=\"newcontact\" href=\"/contact/new?org=" + r +
      "\">Add a contact</a> | <a id=\"orgaddress-link\" href=\"/organisation/address?org=" + r +
      "\">" + (FindOrgAddress(connection, o.ref).link ? "Edit the address" : "Add an address") +
      "</a> | <a href=\"/\">Back to the list</a></p>\n";
  SendPage(res, ToUtf8(o.name.empty() ? Text(u"Organisation") : o.name), body, status);
}

// The new-organisation form, with what a refused post typed.
void SendNewOrg(httplib::Response& res, const Text& connection, const httplib::Request& req,
                const Organisation& o, const std::string& top, int status = 200) {
  auto a = Contacts(connection, req);
  SendPage(res, "New organisation",
           top +
               "<form method=\"post\" action=\"/organisation/create\" id=\"orgform\">\n<table "
               "class=\"form\">\n" +
               CompanyRows(*a, connection, o, false) +
               "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"create\" "
               "value=\"Save the new organisation\"> <a href=\"/\">Cancel</a></p>\n</form>\n",
           status);
}

// What an organisation form posted over `base`, and the messages of its checks.
Organisation FromOrgPost(const httplib::Request& req, Organisation o) {
  if (req.has_param("CompanyName")) {
    // The name as typed, without the blanks around it.
    o.name = Posted(req, "CompanyName");
    o.name.erase(0, std::min(o.name.find_first_not_of(u' '), o.name.size()));
    o.name.erase(o.name.find_last_not_of(u' ') + 1);
  }
  if (req.has_param("Email")) o.email = Posted(req, "Email");
  if (auto t = PostedNumber(req, "EmailType"); t && *t > 0) o.emailType = *t;
  if (req.has_param("Telephone")) {
    o.telStd = Posted(req, "TelephoneStd");
    o.telNo = Posted(req, "Telephone");
    o.telExt = Posted(req, "TelephoneExt");
  }
  if (auto t = PostedNumber(req, "TelephoneType"); t && *t > 0) o.telType = *t;
  if (auto t = ParseNumber(PostedOrgType(req, "OrgType", "OrgTypeRef")); t && *t > 0) o.type = *t;
  if (auto t = ParseNumber(PostedOrgType(req, "OrgStatus", "OrgStsRef")); t && *t > 0)
    o.status = *t;
  return o;
}

std::vector<std::string> CheckOrganisation(const Text& connection, const Organisation& o) {
  std::vector<std::string> m;
  if (o.name.empty()) m.push_back("Company name: give the organisation's name.");
  for (auto& t :
       {CheckLengths(connection, "organisation", {{"company_name", "Company name", o.name}}),
        CheckLengths(connection, "email", {{"email_address", "E-mail", o.email}})})
    if (!t.empty()) m.push_back(t);
  if (!o.email.empty() && !LooksLikeEmail(o.email))
    m.push_back("E-mail: this is not an e-mail address.");
  auto tm = CheckTelephone(connection, o.telStd, o.telNo, o.telExt);
  m.insert(m.end(), tm.begin(), tm.end());
  return m;
}

// Organisations already stored under this name (letter case and outer blanks aside).
std::vector<Row> SameName(const Text& connection, const Text& name) {
  return Rows(connection,
              u"SELECT organisation_ref, company_name FROM organisation WHERE "
              u"upper(ltrim(rtrim(company_name))) = upper(ltrim(rtrim(" +
                  SqlText(name) + u"))) ORDER BY organisation_ref");
}

// The organisation's address form (BuildAddress for an ORGANISATION owner), with `v`'s
// values: the stored ones or what a refused post typed.
void SendOrgAddress(httplib::Response& res, const Text& connection, const httplib::Request& req,
                    const Organisation& o, OrgAddress v, const std::string& top, int status = 200) {
  auto a = Contacts(connection, req);
  const Text types = AddressTypeList(connection);
  // A first address takes the first address type, which the form then offers.
  if (v.type <= 0) v.type = ToNumber(types.substr(0, types.find(u',')));
  BuildAddressArgs args{.detailsbitwise = 4 | 8 | 16 | 32 | 64 | 128 | 512 | 1024 | 2048,
                        .mandatorybitwise = 64 | 512 | 1024,
                        .sfDisplayName = v.displayName,
                        .sfAdd1 = v.add1,
                        .sfAdd2 = v.add2,
                        .sfAdd3 = v.add3,
                        .sfTown = v.town,
                        .sfCounty = v.county,
                        .sfPostcode = v.postcode,
                        .sfCountryRef = v.countryRef,
                        .sfDefaultAddrssType = v.type,
                        .sfAddressTypeList = types,
                        .sfMain = u"Y",
                        .sfShowMain = false,
                        .sfEntityType = u"ORGANISATION",
                        .sfSysRef = o.ref,
                        .sfLocRef = v.link,
                        .sfComments = v.comments};
  const std::string rows = ToUtf8(a->BuildAddress(args).ToText());
  SendPage(res, (v.link ? "Address of " : "New address for ") + ToUtf8(o.name),
           top +
               "<form method=\"post\" action=\"/organisation/address\" id=\"orgaddress\">\n"
               "<table class=\"form\">\n" +
               rows +
               "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" "
               "value=\"Save address\"> <a href=\"/organisation?org=" +
               std::to_string(o.ref) + "\">Cancel</a></p>\n</form>\n",
           status);
}

}  // namespace

std::string OrganisationSection(const Text& connection) {
  // The first organisations by name, read in the order of the name index up to there.
  constexpr std::size_t kShown = 50;
  std::string t =
      "<table class=\"list\" id=\"organisations\"><tr><th>organisation</th><th>main "
      "address</th></tr>\n";
  const std::vector<Row> rows = Rows(
      connection,
      u"SELECT TOP " + Number(kShown + 1) +
          u" o.organisation_ref, isNull(o.company_name, ''), isNull(l.display_name, '') "
          u"FROM organisation o LEFT JOIN organisation_loc ol ON ol.org_loc_ref = (SELECT "
          u"max(x.org_loc_ref) FROM organisation_loc x WHERE x.organisation_ref = "
          u"o.organisation_ref AND x.main_location = 'Y' AND (x.valid_to IS NULL OR x.valid_to > "
          u"getdate())) LEFT JOIN location l ON l.location_ref = ol.location_ref ORDER BY "
          u"o.company_name");
  for (std::size_t k = 0; k < rows.size() && k < kShown; ++k) {
    const Row& r = rows[k];
    const std::string ref = ToUtf8(r[0]);
    t += "<tr id=\"org-" + ref +
         "\"><td><a class=\"organisation\" href=\"/organisation?org=" + ref + "\">" + Html(r[1]) +
         "</a></td><td class=\"address\">" + Html(r[2]) + "</td></tr>\n";
  }
  t += "</table>\n";
  if (rows.size() > kShown)
    t += "<p id=\"moreorgs\">The first " + std::to_string(kShown) + " organisations by name.</p>\n";
  return t + "<p><a href=\"/organisation/new\" id=\"neworg\">New organisation</a></p>\n";
}

void MountOrganisationPages(httplib::Server& server, const Text& connection) {
  auto person = [connection](const httplib::Request& req, const char* name) {
    return RequestedPerson(connection, req, name);
  };
  const auto malformed = Malformed;

  // ---- organisations and contacts ----

  server.Get("/organisation", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "org")) return;
      auto ref = ParseNumber(req.get_param_value("org"));
      auto o = ref ? FindOrganisation(connection, *ref) : std::nullopt;
      if (!o) return SendError(res, 404, "There is no such organisation.");
      std::string top = req.has_param("saved") ? Note("Saved the organisation.") : "";
      if (req.has_param("created")) top = Note("Created the organisation " + ToUtf8(o->name) + ".");
      if (req.has_param("contact")) top = Note("Added the contact.");
      if (req.has_param("address")) top = Note("Saved the address of " + ToUtf8(o->name) + ".");
      if (req.has_param("unchanged")) top = Note("Nothing was changed.");
      SendOrgPage(res, connection, req, *o, top);
    });
  });

  PostForm(server, "/organisation/save", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = PostedNumber(req, "org");
      auto o = ref && *ref > 0 ? FindOrganisation(connection, *ref) : std::nullopt;
      if (!o) return SendError(res, 400, "There is no such organisation.");
      const Organisation v = FromOrgPost(req, *o);
      if (auto m = CheckOrganisation(connection, v); !m.empty())
        return SendOrgPage(res, connection, req, v, Messages(m), 400);
      Text set;
      if (v.name != o->name) set += u"company_name = " + SqlText(v.name);
      if (v.type != o->type) set += (set.empty() ? u"" : u", ") + Text(u"type = ") + Number(v.type);
      if (v.status != o->status)
        set += (set.empty() ? u"" : u", ") + Text(u"status = ") + Number(v.status);
      auto a = Contacts(connection, req);
      // With one telephone input the code and number arrive together (see the person page).
      const bool oneInput = !req.has_param("TelephoneStd");
      const Text shown = oneInput && !o->telStd.empty() ? o->telStd + u" " + o->telNo : o->telNo;
      const bool numberChanged =
          oneInput ? v.telNo != shown : v.telStd != o->telStd || v.telNo != o->telNo;
      // The name, the e-mail and the number land together, or nothing does. Only what the
      // post carries is changed.
      if (std::string failed = SaveAsOneUnit([&] {
            if (!set.empty())
              Execute(connection, u"UPDATE organisation SET " + set +
                                      u" WHERE organisation_ref = " + Number(o->ref));
            if (v.email != o->email || v.emailType != o->emailType) {
              if (o->emailRef > 0)
                ChangeEmail(connection, o->emailRef, v.emailType, v.email);
              else if (!v.email.empty())
                InsertMainEmail(connection, "organisation_ref", o->ref, v.emailType, v.email);
            }
            if (!req.has_param("Telephone")) return;
            if (o->telRef > 0 &&
                (numberChanged || v.telExt != o->telExt || v.telType != o->telType)) {
              Write(*a, "UpdateTelephoneNumber", "the telephone number " + ToUtf8(v.telNo),
                    [&] { ChangeNumber(*a, o->telRef, v.telType, v.telStd, v.telNo, v.telExt); });
            } else if (o->telRef == 0 && !v.telNo.empty()) {
              Write(*a, "InsertTelephoneNumber", "the telephone number " + ToUtf8(v.telNo), [&] {
                InsertMainNumber(*a, connection, v.telType, 0, o->ref, v.telStd, v.telNo, v.telExt);
              });
            }
          });
          !failed.empty())
        return SendOrgPage(res, connection, req, v,
                           Messages({failed, "What you typed is still in the form."}), 500);
      res.set_redirect("/organisation?org=" + std::to_string(o->ref) + "&saved=1", 303);
    });
  });

  server.Get("/organisation/new", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] { SendNewOrg(res, connection, req, {}, {}); });
  });

  PostForm(
      server, "/organisation/create", [=](const httplib::Request& req, httplib::Response& res) {
        Guarded(res, [&] {
          const Organisation v = FromOrgPost(req, {});
          if (auto m = CheckOrganisation(connection, v); !m.empty())
            return SendNewOrg(res, connection, req, v, Messages(m), 400);
          // An organisation of the same name may be the one meant: it is shown first;
          // the button sends the form as it is then.
          if (const auto same = SameName(connection, v.name);
              !same.empty() && !req.has_param("go_on")) {
            std::string top =
                "<div class=\"match\" id=\"match\"><p>An organisation of this name is "
                "already stored: ";
            for (std::size_t i = 0; i < same.size(); ++i)
              top += std::string(i ? ", " : "") +
                     "<a class=\"open-match\" href=\"/organisation?org=" + ToUtf8(same[i][0]) +
                     "\">" + Html(same[i][1]) + "</a>";
            top +=
                ".</p>\n<p><button type=\"submit\" form=\"orgform\" name=\"go_on\" "
                "value=\"1\" class=\"AnswerButton\" id=\"go-on\">Save as a new "
                "organisation anyway</button></p>\n</div>\n";
            return SendNewOrg(res, connection, req, v, top);
          }
          auto a = Contacts(connection, req);
          AddOrganisationArgs args{.CompanyName = v.name,
                                   .TradingName = v.name,
                                   .OrganisationType = v.type,
                                   .OrganisationStatus = v.status};
          std::int32_t ref = 0;
          if (std::string failed = SaveAsOneUnit([&] {
                ref = a->AddOrganisation(args);
                if (ref <= 0) {
                  Check(*a, "AddOrganisation", "the new organisation");
                  throw NotSaved{"Nothing was saved: the new organisation could not be stored."};
                }
                if (!v.email.empty())
                  InsertMainEmail(connection, "organisation_ref", ref, v.emailType, v.email);
                if (!v.telNo.empty()) {
                  Write(*a, "InsertTelephoneNumber", "the telephone number " + ToUtf8(v.telNo),
                        [&] {
                          InsertMainNumber(*a, connection, v.telType, 0, ref, v.telStd, v.telNo,
                                           v.telExt);
                        });
                }
              });
              !failed.empty())
            return SendNewOrg(res, connection, req, v,
                              Messages({failed, "What you typed is still in the form."}), 500);
          res.set_redirect("/organisation?org=" + std::to_string(ref) + "&created=1", 303);
        });
      });

  // An organisation's main address: BuildAddress and AmmendLocation for the owner
  // ORGANISATION.
  server.Get("/organisation/address", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "org")) return;
      auto o = FindOrganisation(connection, *ParseNumber(req.get_param_value("org")));
      if (!o) return SendError(res, 404, "There is no such organisation.");
      SendOrgAddress(res, connection, req, *o, FindOrgAddress(connection, o->ref), {});
    });
  });

  PostForm(
      server, "/organisation/address", [=](const httplib::Request& req, httplib::Response& res) {
        Guarded(res, [&] {
          auto ref = PostedNumber(req, "SysRef");
          auto o = ref && *ref > 0 ? FindOrganisation(connection, *ref) : std::nullopt;
          if (!o) return SendError(res, 400, "The form did not say whose address this is.");
          const OrgAddress stored = FindOrgAddress(connection, o->ref);
          if (PostedNumber(req, "LocRef").value_or(-1) != stored.link)
            return SendError(res, 400,
                             "That address is no longer the organisation's; open it again and save "
                             "from there.");
          OrgAddress v = stored;
          v.type = PostedNumber(req, "LocType").value_or(0);
          v.countryRef = Posted(req, "Cref");
          v.displayName = Posted(req, "DisplayName");
          v.add1 = Posted(req, "Add1");
          v.add2 = Posted(req, "Add2");
          v.add3 = Posted(req, "Add3");
          v.town = Posted(req, "Town");
          v.county = Posted(req, "County");
          v.postcode = Posted(req, "Postcode");
          v.comments = Posted(req, "Comm");
          std::string lengths = CheckLengths(connection, "location",
                                             {{"address1", "Address line 1", v.add1},
                                              {"address2", "Address line 2", v.add2},
                                              {"address3", "Address line 3", v.add3},
                                              {"town", "Town", v.town},
                                              {"county", "County", v.county},
                                              {"postcode", "Postcode", v.postcode}});
          if (!lengths.empty())
            return SendOrgAddress(res, connection, req, *o, v, Messages({lengths}), 400);
          auto a = Contacts(connection, req);
          AmmendLocationArgs args{.sfEntityType = u"ORGANISATION",
                                  .sfSysRef = o->ref,
                                  .sfEntLocRef = stored.link,
                                  .sfDisplayName = v.displayName,
                                  .sfAddress1 = v.add1,
                                  .sfAddress2 = v.add2,
                                  .sfAddress3 = v.add3,
                                  .sfTown = v.town,
                                  .sfCounty = v.county,
                                  .sfPostcode = v.postcode,
                                  .sfCRef = ToNumber(v.countryRef),
                                  .sfMain = u"Y",
                                  .sfType = v.type,
                                  .sfValidator = Posted(req, "AddValidate"),
                                  .sfComments = v.comments};
          const std::int32_t result = a->AmmendLocation(args);
          if (result == -1)
            return SendOrgAddress(res, connection, req, *o, v, MessageList(a->LastError, u"|"),
                                  400);
          if (!a->LastError.empty()) {
            Log("AmmendLocation for organisation " + std::to_string(o->ref) + ": " +
                ToUtf8(a->LastError));
            return SendOrgAddress(res, connection, req, *o, v,
                                  Messages({"Nothing was saved: the address could not be stored.",
                                            "What you typed is still in the form."}),
                                  500);
          }
          res.set_redirect("/organisation?org=" + std::to_string(o->ref) +
                               (result > 0 ? "&address=1" : "&unchanged=1"),
                           303);
        });
      });

  server.Get("/contact/new", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "org")) return;
      auto ref = ParseNumber(req.get_param_value("org"));
      auto o = ref ? FindOrganisation(connection, *ref) : std::nullopt;
      if (!o) return SendError(res, 404, "There is no such organisation.");
      std::string options;
      for (const Person& p : People(connection))
        options +=
            "<option value=\"" + std::to_string(p.ref) + "\">" + Html(p.Name()) + "</option>\n";
      SendPage(res, "New contact at " + ToUtf8(o->name),
               "<form method=\"post\" action=\"/contact/create\" id=\"contactform\">\n<input "
               "type=\"hidden\" name=\"org\" value=\"" +
                   std::to_string(o->ref) +
                   "\">\n<table class=\"form\">\n<tr><td class=\"Text\">Person:</td><td><select "
                   "name=\"person\" id=\"person\">\n" +
                   options +
                   "</select></td></tr>\n<tr><td class=\"Text\">Job title:</td><td><input "
                   "class=\"AnswerText\" name=\"JobTitle\" id=\"JobTitle\" maxlength=100 "
                   "size=40></td></tr>\n</table>\n<p><input type=\"submit\" "
                   "class=\"AnswerButton\" id=\"create\" value=\"Add contact\"></p>\n</form>\n");
    });
  });

  PostForm(server, "/contact/create", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto org = PostedNumber(req, "org");
      auto p = person(req, "person");
      auto o = org && *org > 0 ? FindOrganisation(connection, *org) : std::nullopt;
      if (!o || !p) return SendError(res, 400, "Choose an organisation and a person.");
      const Text job = Posted(req, "JobTitle");
      if (auto t = CheckLengths(connection, "contact", {{"job_title", "Job title", job}});
          !t.empty())
        return SendError(res, 400, t);
      auto a = Contacts(connection, req);
      AddContactArgs args{.organisationRef = o->ref,
                          .individualRef = p->ref,
                          .JobTitle = job,
                          .ContactType = ToNumber(Lookup(connection, u"STAFF")),
                          .ValidFrom = u"getdate()"};
      if (a->AddContact(args) <= 0) {
        Log("AddContact: " + ToUtf8(a->LastError));
        return SendError(res, 500, "The contact could not be saved.");
      }
      res.set_redirect("/organisation?org=" + std::to_string(o->ref) + "&contact=1", 303);
    });
  });

  // ---- label administration ----

  auto labelsOn = [connection] {
    auto rows =
        Rows(connection, u"SELECT setting FROM web_config WHERE global_config = 'globalShowLabel'");
    return !rows.empty() && (rows[0][0] == u"true" || rows[0][0] == u"True");
  };
  server.Get("/labels", [=](const httplib::Request&, httplib::Response& res) {
    Guarded(res, [&] {
      const bool on = labelsOn();
      std::string who;
      auto only = Rows(connection,
                       u"SELECT a.setting, isNull(b.setting, '') FROM web_config a "
                       u"LEFT JOIN web_config b ON b.global_config = "
                       u"'globalLablesIPAddress' WHERE a.global_config = "
                       u"'globalLabelsMyIPOnly'");
      if (!only.empty() && (only[0][0] == u"true" || only[0][0] == u"True"))
        who = " Only a browser at " + Html(only[0][1]) + " sees them (globalLabelsMyIPOnly).";
      std::string list;
      for (const Row& r : Rows(connection,
                               u"SELECT web_text_area, web_text_label, isNull(web_text, '') FROM "
                               u"web_text ORDER BY web_text_ref DESC"))
        list += "<tr><td>" + Html(r[0]) + "</td><td>" + Html(r[1]) + "</td><td>" + Html(r[2]) +
                "</td></tr>\n";
      SendPage(res, "Label administration",
               std::string("<p class=\"labeladmin\" id=\"state\">Label administration is ") +
                   (on ? "on" : "off") +
                   ". While it is on, every caption shows its area and label, and labels the "
                   "table lacks are added to it." +
                   who +
                   "</p>\n<form method=\"post\" action=\"/labels\">"
                   "<input type=\"hidden\" name=\"on\" value=\"" +
                   (on ? "0" : "1") +
                   "\"><input type=\"submit\" class=\"AnswerButton\" "
                   "id=\"switch\" value=\"Switch it " +
                   (on ? "off" : "on") +
                   "\"></form>\n<h2>Labels, newest first</h2>\n<table class=\"list\" "
                   "id=\"labels\"><tr><th>area</th><th>label</th><th>text</th></tr>\n" +
                   list + "</table>\n");
    });
  });
  PostForm(server, "/labels", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (!req.has_param("on")) return SendError(res, 400, "Say whether to switch on or off.");
      const bool on = req.get_param_value("on") == "1";
      Execute(connection, Text(u"UPDATE web_config SET setting = '") + (on ? u"true" : u"false") +
                              u"' WHERE global_config = 'globalShowLabel'");
      res.set_redirect("/labels", 303);
    });
  });
}

}  // namespace vexlan256::site
