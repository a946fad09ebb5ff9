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
  if (m.empty())
    m = CheckLengths(connection, "individual_loc",
                     {{"differentiator", "Address name", v.differentiator},
                      {"comments", "Comments", v.comments}});
  return m;
}

std::string Message(const std::string& text) {
  return "<ul class=\"error\">\n<li>" + Html(text) + "</li>\n</ul>\n";
}

void SendForm(httplib::Response& res, const Text& connection, const httplib::Request& req,
              const Person& person, const AddressValues& v, const std::string& messages) {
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
                         {u"sfAddressTypeList", AddressTypeList(connection)},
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
  body += "<form method=\"post\" action=\"/address/save\">\n<table class=\"form\">\n" +
          ToUtf8(rows) +
          "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" "
          "value=\"Save address\"> <a href=\"/\">Cancel</a></p>\n</form>\n";
  SendPage(res, (v.linkRef ? "Address of " : "New address for ") + ToUtf8(person.Name()), body);
}

}  // namespace

void MountAddressPages(httplib::Server& server, const Text& connection) {
  server.Get("/address", [connection](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = ParseNumber(req.get_param_value("person"));
      auto person = ref ? FindPerson(connection, *ref) : std::nullopt;
      if (!person) return SendPage(res, "No such person", "<p>There is no such person.</p>\n", 404);
      SendForm(res, connection, req, *person, FromRecord(*person), {});
    });
  });

  PostForm(server, "/address/save",
           [connection](const httplib::Request& req, httplib::Response& res) {
             Guarded(res, [&] {
               auto sysRef = PostedNumber(req, "SysRef"), locRef = PostedNumber(req, "LocRef"),
                    type = PostedNumber(req, "LocType"), cref = PostedNumber(req, "Cref");
               if (!req.has_param("SysRef") || !req.has_param("LocRef"))
                 return SendBadRequest(res, "The form did not say whose address this is.");
               if (!sysRef || !locRef || !type || !cref)
                 return SendBadRequest(res, "A posted number is not a number.");
               auto person = FindPerson(connection, *sysRef);
               if (!person) return SendBadRequest(res, "There is no such person.");
               if (*locRef != 0 && !IsCurrentLink(connection, *sysRef, *locRef))
                 return SendBadRequest(res, "That address is not one of " + ToUtf8(person->Name()) +
                                                "'s current addresses.");

               AddressValues v{*sysRef,
                               *locRef,
                               *type,
                               Posted(req, "Cref"),
                               req.has_param("main_loc") ? Posted(req, "main_loc") : Text(u"N"),
                               Posted(req, "DisplayName"),
                               Posted(req, "Differentiator"),
                               Posted(req, "Add1"),
                               Posted(req, "Add2"),
                               Posted(req, "Add3"),
                               Posted(req, "Town"),
                               Posted(req, "County"),
                               Posted(req, "Postcode"),
                               Posted(req, "Comm")};
               if (std::string m = TooLong(connection, v); !m.empty())
                 return SendForm(res, connection, req, *person, v, Message(m));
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
                                                {u"sfComments", v.comments}})
                                         .value.ToLong();
               const Text error = LastError(*a);
               if (result == -1)
                 return SendForm(res, connection, req, *person, v, MessageList(error, u"|"));
               // A trapped failure leaves the result at 0 with its description in LastError: the
               // user sees a plain message, the log the library's own text.
               if (!error.empty()) {
                 Log("AmmendLocation for person " + std::to_string(*sysRef) + ": " + ToUtf8(error));
                 return SendForm(res, connection, req, *person, v,
                                 Message("The address could not be saved; nothing was changed. The "
                                         "details are in the server's log."));
               }
               res.set_redirect(
                   (result > 0 ? "/?saved=" : "/?unchanged=") + std::to_string(*sysRef), 303);
             });
           });
}

}  // namespace vexlan256::site
