#include "site/person_page.hpp"

#include <httplib.h>

#include "site/address_object.hpp"
#include "site/layout.hpp"
#include "site/site_data.hpp"

namespace vexlan256::site {

namespace {

// Rows shown: title, forenames, date of birth, telephone with its type, and e-mail
// (with sfCustom set, bit 256 governs the e-mail row); the surname is always shown.
constexpr std::int16_t kShown = 2 | 4 | 16 | 64 | 256;
// Salutation and honours.
constexpr std::int16_t kNameExtras = 1024 | 2048;
// Every field that holds a value is locked: nothing on this page is saved.
constexpr std::int16_t kLocked = 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512;

void SendPerson(httplib::Response& res, const Text& connection, const httplib::Request& req,
                const Person& person) {
  const PersonDetails d = FindPersonDetails(connection, person.ref);
  auto a = NewAddress(connection, req);
  // An existing person; Override shows the e-mail and telephone rows whatever the
  // site's update switches say, since they are shown here, not changed.
  Text rows = a->Invoke(u"BuildUser", InvokeKind::Call, {},
                        {{u"detailsbitwise", kShown},
                         {u"mandatorybitwise", std::int16_t{0}},
                         {u"IsUpdate", true},
                         {u"readOnly", Text(u"readonly")},
                         {u"sfTitle", person.title},
                         {u"sfForename", person.forenames},
                         {u"sfSurname", person.surname},
                         {u"sfDOB", d.dateOfBirth},
                         {u"sfGender", d.gender},
                         {u"sfEmail", d.email},
                         {u"sfTelSTD", d.telephone.std},
                         {u"sfTelNo", d.telephone.number},
                         {u"sfTelExt", d.telephone.extension},
                         {u"sfFaxSTD", d.fax.std},
                         {u"sfFaxNo", d.fax.number},
                         {u"sfFaxExt", d.fax.extension},
                         {u"readonlybitwise", kLocked},
                         {u"Override", true},
                         {u"sfEmailType", d.emailType},
                         {u"sfEmailTypeList", EmailTypeList(connection)},
                         {u"sfTelephoneType", d.telephone.type},
                         {u"sfTelephoneTypeList", TelephoneTypeList(connection)},
                         {u"sfFaxType", d.fax.type},
                         {u"sfCustom", true},
                         {u"sSalutation", d.salutation},
                         {u"sHonours", d.honours},
                         {u"iAlternateViewBitwise", kNameExtras},
                         {u"iAlternateROBitwise", kNameExtras}})
                  .value.ToText();
  const std::string ref = std::to_string(person.ref);
  SendPage(res, "Details of " + ToUtf8(person.Name()),
           MessageList(LastError(*a), u"<br>") +
               "<form method=\"post\">\n<table class=\"form\">\n" + ToUtf8(rows) +
               "</table>\n</form>\n<p><a id=\"back\" href=\"/\">Back to the people</a> | "
               "<a id=\"address\" href=\"/address?person=" +
               ref + "\">" + (person.address.linkRef ? "Edit address" : "Add address") +
               "</a></p>\n");
}

}  // namespace

void MountPersonPage(httplib::Server& server, const Text& connection) {
  server.Get("/person", [connection](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = ParseNumber(req.get_param_value("person"));
      auto person = ref ? FindPerson(connection, *ref) : std::nullopt;
      if (!person) return SendPage(res, "No such person", "<p>There is no such person.</p>\n", 404);
      SendPerson(res, connection, req, *person);
    });
  });
}

}  // namespace vexlan256::site
