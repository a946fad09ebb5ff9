#include "site/address_pages.hpp"

#include <httplib.h>

#include "site/address_object.hpp"
#include "site/layout.hpp"
#include "site/site_data.hpp"
#include "vexlan256/object.hpp"

namespace vexlan256::site {

namespace {

// Fields the form shows: display name (read-only unless the site enters it), address
// name, three address lines, town, county, postcode, country list and comments.
constexpr std::int16_t kShown = 4 | 8 | 16 | 32 | 64 | 128 | 512 | 1024 | 2048;
// Town, postcode and country must be given (address line 1 always must).
constexpr std::int16_t kMandatory = 64 | 512 | 1024;

// What the form shows: a stored address or the values a failed save posted.
struct AddressValues {
  std::int32_t person = 0;
  std::int32_t linkRef = 0;
  std::int32_t type = 0;
  Text countryRef, main, displayName, differentiator, add1, add2, add3, town, county, postcode,
      comments;
};

AddressValues FromRecord(const Person& p) {
  const PersonAddress& a = p.address;
  return {p.ref,
          a.linkRef,
          a.type,
          a.countryRef > 0 ? FromUtf8(std::to_string(a.countryRef)) : Text(),
          a.main,
          a.displayName,
          a.differentiator,
          a.add1,
          a.add2,
          a.add3,
          a.town,
          a.county,
          a.postcode,
          a.comments};
}

void SendBadRequest(httplib::Response& res, const std::string& what) { SendError(res, 400, what); }

// The message of a field too long for its column, or empty.
std::string TooLong(const Text& connection, const AddressValues& v) {
  std::string m = CheckLengths(connection, "location",
                               {{"display_name", "Display name", v.displayName},
                                {"address1", "Address line 1", v.add1},
                                {"address2", "Address line 2", v.add2},
                                {"address3", "Address line 3", v.add3},
                                {"town", "Town", v.town},
                                {"county", "County", v.county},
                                {"postcode", "Postcode", v.postcode}});
  const std::string more = CheckLengths(
      connection, "individual_loc",
      {{"differentiator", "Address name", v.differentiator}, {"comments", "Comments", v.comments}});
  if (!more.empty()) m += (m.empty() ? "" : "\n") + more;
  return m;
}

std::string Message(const std::string& text) { return ErrorList({text}); }

// The other current owners of the address behind a person's link, and whether the
// person holds the right to change it for them.
struct Sharing {
  std::int32_t location = 0;
  bool editRight = true;
  std::vector<std::string> others;  // "Leeds Heritage Trust (organisation)"
};

Sharing SharingOf(const Text& connection, const AddressValues& v) {
  Sharing s;
  if (v.linkRef <= 0) return s;
  auto link = Rows(connection,
                   u"SELECT location_ref, isNull(edit_link, 0) FROM individual_loc "
                   u"WHERE ind_loc_ref = " +
                       Number(v.linkRef));
  if (link.empty()) return s;
  s.location = ParseNumber(ToUtf8(link[0][0])).value_or(0);
  s.editRight = link[0][1] != u"0";
  const Text loc = Number(s.location);
  const Text current = u" AND (x.valid_to IS NULL OR x.valid_to > getdate())";
  for (const Row& r :
       Rows(connection,
            u"SELECT isNull(i.title + ' ', '') + isNull(i.forenames + ' ', '') + "
            u"isNull(i.surname, ''), 'person' FROM individual_loc x JOIN individual i ON "
            u"i.individual_ref = x.individual_ref WHERE x.location_ref = " +
                loc + u" AND x.ind_loc_ref <> " + Number(v.linkRef) + current +
                u" UNION ALL SELECT o.company_name, 'organisation' FROM organisation_loc x JOIN "
                u"organisation o ON o.organisation_ref = x.organisation_ref WHERE x.location_ref "
                u"= " +
                loc + current +
                u" UNION ALL SELECT isNull(c.display_name, ''), 'contact' FROM contact_loc x JOIN "
                u"contact c ON c.contact_ref = x.contact_ref WHERE x.location_ref = " +
                loc + current))
    s.others.push_back(ToUtf8(r[0]) + " (" + ToUtf8(r[1]) + ")");
  return s;
}

// What a shared address offers: both roads when the person may change it for everyone,
// else a note that a change gives the person an address of their own.
std::string SharingChoice(const Sharing& s, const Person& person) {
  if (s.others.empty()) return {};
  std::string names;
  for (const auto& o : s.others) names += (names.empty() ? "" : ", ") + o;
  std::string h =
      "<fieldset id=\"shared\"><legend>A shared address</legend>\n<p>This address is "
      "also the address of " +
      Html(names) + ".</p>\n";
  if (!s.editRight)
    return h + "<p id=\"replace-only\">" + Html(person.Name()) +
           " may not change it for the others: saving a change gives " + Html(person.Name()) +
           " a new address of their own, and the others keep this one.</p>\n<input "
           "type=\"hidden\" name=\"override\" value=\"0\"></fieldset>\n";
  return h +
         "<p><label><input type=\"radio\" name=\"override\" value=\"0\" checked> as the "
         "site's rule for this address type says</label><br>\n<label><input type=\"radio\" "
         "name=\"override\" id=\"in-place\" value=\"1\"> change it for everyone at this "
         "address</label><br>\n<label><input type=\"radio\" name=\"override\" "
         "id=\"replace\" value=\"2\"> give " +
         Html(person.Name()) +
         " a new address; the others keep this one</label></p>\n</fieldset>\n";
}

// This page calls the library late-bound (members and arguments by name, through the
// dispatch tables), as a script host's page does; the other pages use the typed API. The
// sample shows both on purpose: real sites call it either way.
void SendForm(httplib::Response& res, const Text& connection, const httplib::Request& req,
              const Person& person, AddressValues v, const std::string& messages) {
  // A first address takes the first address type: the form offers the type list only
  // for a type above 0, and a type of 0 names no lookup.
  const Text types = AddressTypeList(connection);
  if (v.type <= 0) v.type = ParseNumber(ToUtf8(types.substr(0, types.find(u',')))).value_or(0);
  auto a = NewAddress(connection, req);
  Text rows = a->Invoke(u"BuildAddress", InvokeKind::Call, {},
                        {{u"detailsbitwise", kShown},
                         {u"mandatorybitwise", kMandatory},
                         {u"sfDisplayName", v.displayName},
                         {u"sfDifferentiator", v.differentiator},
                         {u"sfAdd1", v.add1},
                         {u"sfAdd2", v.add2},
                         {u"sfAdd3", v.add3},
                         {u"sfTown", v.town},
                         {u"sfCounty", v.county},
                         {u"sfPostcode", v.postcode},
                         {u"sfCountryRef", v.countryRef},
                         {u"sfDefaultAddrssType", v.type},
                         {u"sfAddressTypeList", types},
                         {u"sfMain", v.main},
                         {u"sfShowMain", true},
                         {u"sfEntityType", Text(u"INDIVIDUAL")},
                         {u"sfSysRef", v.person},
                         {u"sfLocRef", v.linkRef},
                         {u"sfComments", v.comments}})
                  .value.ToText();
  std::string body = messages;
  if (const Text error = LastError(*a); !error.empty()) {
    Log("BuildAddress for person " + std::to_string(v.person) + ": " + ToUtf8(error));
    body += Message("Part of this form could not be read from the database.");
  }
  // The building's name is stored with the address, but the form has no field for it: it
  // is shown.
  if (v.linkRef > 0)
    for (const Row& r : Rows(connection,
                             u"SELECT isNull(l.building_name, '') FROM individual_loc il JOIN "
                             u"location l ON l.location_ref = il.location_ref WHERE "
                             u"il.ind_loc_ref = " +
                                 Number(v.linkRef)))
      if (!r[0].empty())
        body += "<p id=\"building\">Building name: <strong>" + Html(r[0]) +
                "</strong> (stored with this address; the form below has no field for it)</p>\n";
  body += "<form method=\"post\" action=\"/address/save\">\n<table class=\"form\">\n" +
          ToUtf8(rows) + "</table>\n" + SharingChoice(SharingOf(connection, v), person) +
          "<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" "
          "value=\"Save address\"> <a href=\"/\">Cancel</a></p>\n</form>\n";
  SendPage(res, (v.linkRef ? "Address of " : "New address for ") + ToUtf8(person.Name()), body);
}

// Another save ended the link this form was read from: the person's address as it is now
// is shown, so that nothing is saved over a change the user has not seen.
void SendChangedMeanwhile(httplib::Response& res, const Text& connection,
                          const httplib::Request& req, std::int32_t person) {
  auto now = FindPerson(connection, person);
  if (!now) return SendBadRequest(res, "There is no such person.");
  SendForm(res, connection, req, *now, FromRecord(*now),
           Message("This address was changed meanwhile. Its current state is shown below."));
}

// Whether a link was ever one of the person's (current or since ended).
bool WasPersonsLink(const Text& connection, std::int32_t person, std::int32_t link) {
  return !Rows(connection, u"SELECT 1 FROM individual_loc WHERE individual_ref = " +
                               Number(person) + u" AND ind_loc_ref = " + Number(link))
              .empty();
}

}  // namespace

void MountAddressPages(httplib::Server& server, const Text& connection) {
  server.Get("/address", [connection](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = ParseNumber(req.get_param_value("person"));
      if (!ref)
        return SendError(res, 400, "This link needs person=N, with N a number, to say which one.");
      auto person = FindPerson(connection, *ref);
      if (!person) return SendError(res, 404, "There is no such person.");
      SendForm(res, connection, req, *person, FromRecord(*person), {});
    });
  });

  PostForm(
      server, "/address/save", [connection](const httplib::Request& req, httplib::Response& res) {
        Guarded(res, [&] {
          auto sysRef = PostedNumber(req, "SysRef"), locRef = PostedNumber(req, "LocRef"),
               type = PostedNumber(req, "LocType"), cref = PostedNumber(req, "Cref");
          if (!req.has_param("SysRef") || !req.has_param("LocRef"))
            return SendBadRequest(res, "The form did not say whose address this is.");
          if (!sysRef || !locRef || !type || !cref)
            return SendBadRequest(res, "A posted number is not a number.");
          auto person = FindPerson(connection, *sysRef);
          if (!person) return SendBadRequest(res, "There is no such person.");
          if (*locRef != 0 && !IsCurrentLink(connection, *sysRef, *locRef)) {
            if (WasPersonsLink(connection, *sysRef, *locRef))
              return SendChangedMeanwhile(res, connection, req, *sysRef);
            return SendBadRequest(res, "That address is not one of " + ToUtf8(person->Name()) +
                                           "'s current addresses.");
          }

          // A field the post does not carry keeps the stored value of this address.
          const AddressValues stored = *locRef == person->address.linkRef && *locRef != 0
                                           ? FromRecord(*person)
                                           : AddressValues{};
          auto field = [&](const char* name, const Text& was) {
            return req.has_param(name) ? Posted(req, name) : was;
          };
          AddressValues v{*sysRef,
                          *locRef,
                          *type,
                          Posted(req, "Cref"),
                          req.has_param("main_loc") ? Posted(req, "main_loc") : Text(u"N"),
                          field("DisplayName", stored.displayName),
                          field("Differentiator", stored.differentiator),
                          field("Add1", stored.add1),
                          field("Add2", stored.add2),
                          field("Add3", stored.add3),
                          field("Town", stored.town),
                          field("County", stored.county),
                          field("Postcode", stored.postcode),
                          field("Comm", stored.comments)};
          if (std::string m = TooLong(connection, v); !m.empty())
            return SendForm(res, connection, req, *person, v, Message(m));
          // The validation list comes back from the browser: it must still name every
          // field the form marks mandatory, or the checks could be skipped.
          const std::string validator = req.get_param_value("AddValidate");
          for (const char* required : {"Add1,", "Town,", "Postcode,", "Cref,"})
            if (validator.find(std::string("|") + required) == std::string::npos &&
                validator.rfind(required, 0) != 0)
              return SendBadRequest(res,
                                    "The form arrived incomplete; open the address again and "
                                    "save from there.");
          auto action = PostedNumber(req, "override");
          if (!action || *action < 0 || *action > 2)
            return SendBadRequest(res, "The choice for the shared address is not one offered.");
          const Sharing before = SharingOf(connection, v);
          auto a = NewAddress(connection, req);
          std::int32_t result = a->Invoke(u"AmmendLocation", InvokeKind::Call, {},
                                          {{u"sfEntityType", Posted(req, "EntityType")},
                                           {u"sfSysRef", v.person},
                                           {u"sfEntLocRef", v.linkRef},
                                           {u"sfDisplayName", v.displayName},
                                           {u"sfDifferentiator", v.differentiator},
                                           {u"sfAddress1", v.add1},
                                           {u"sfAddress2", v.add2},
                                           {u"sfAddress3", v.add3},
                                           {u"sfTown", v.town},
                                           {u"sfCounty", v.county},
                                           {u"sfPostcode", v.postcode},
                                           {u"sfCRef", *cref},
                                           {u"sfMain", v.main},
                                           {u"sfType", v.type},
                                           {u"sfValidator", Posted(req, "AddValidate")},
                                           {u"OverrideAction", *action},
                                           {u"sfComments", v.comments}})
                                    .value.ToLong();
          const Text error = LastError(*a);
          if (result == -1)
            return SendForm(res, connection, req, *person, v, MessageList(error, u"|"));
          // Ended by another save between the check above and this one.
          if (result == -2) return SendChangedMeanwhile(res, connection, req, *sysRef);
          // A trapped failure leaves the result at 0 with its description in LastError: the
          // user sees a plain message, the log the library's own text.
          if (!error.empty()) {
            Log("AmmendLocation for person " + std::to_string(*sysRef) + ": " + ToUtf8(error));
            return SendForm(res, connection, req, *person, v,
                            Message("The address could not be saved; nothing was changed. The "
                                    "details are in the server's log."));
          }
          // Whether the person kept the same address (changed in place) or got a new one.
          std::string how;
          if (result > 0 && before.location > 0) {
            auto now = FindPerson(connection, *sysRef);
            auto loc = now ? Rows(connection,
                                  u"SELECT location_ref FROM individual_loc WHERE ind_loc_ref = " +
                                      Number(now->address.linkRef))
                           : std::vector<Row>{};
            const bool same = !loc.empty() && loc[0][0] == Number(before.location);
            how = same ? "&how=place" : "&how=new";
          }
          res.set_redirect(
              (result > 0 ? "/?saved=" : "/?unchanged=") + std::to_string(*sysRef) + how, 303);
        });
      });
}

}  // namespace vexlan256::site
