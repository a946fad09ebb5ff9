// What the person, quick-details, new-person and organisation pages share: the person
// form (BuildUser) and its checks and save, telephone numbers as the pages read and write
// them, dates as the person form shows them, and the pages' messages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "site/site_data.hpp"
#include "vexlan256/text.hpp"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vexlan256 {
class address;
}

namespace vexlan256::site {

std::shared_ptr<address> Contacts(const Text& connection, const httplib::Request& req);

// The library's own failure text goes to the log; the user sees `plain`.
std::string Failure(const std::string& where, const Text& detail, const std::string& plain);
// Messages as an error list; empty when there is none.
std::string Messages(const std::vector<std::string>& messages);
// A note at the top of a page.
std::string Note(const std::string& text);

// The current lookup_ref of a lookup code, empty when there is none.
Text Lookup(const Text& connection, const char16_t* code);
std::int32_t ToNumber(const Text& t);

// The person or organisation a request names in `name`, when it names one that exists.
std::optional<Person> RequestedPerson(const Text& connection, const httplib::Request& req,
                                      const char* name);
// A link's number parameter that is missing or not a number is a bad request: true when
// the error page was sent.
bool Malformed(const httplib::Request& req, httplib::Response& res, const char* name);

// ---- e-mail addresses, as the pages write them ----

// A new main address of an owner, named by its column ("individual_ref" or
// "organisation_ref"), valid from now.
void InsertMainEmail(const Text& connection, const char* ownerColumn, std::int32_t ownerRef,
                     std::int32_t type, const Text& email);
// A stored address and its type changed in place.
void ChangeEmail(const Text& connection, std::int32_t emailRef, std::int32_t type,
                 const Text& email);

// ---- telephone numbers, as the pages write them ----

// A new default number of a person (individualRef) or an organisation
// (organisationRef), valid from now; a type of 0 or less is the ordinary telephone.
void InsertMainNumber(address& a, const Text& connection, std::int32_t type,
                      std::int32_t individualRef, std::int32_t organisationRef, const Text& std,
                      const Text& number, const Text& ext);
// A stored number's digits changed in place; an empty number ends it. A type of 0 or
// less keeps the stored type; the owner, default mark and comments stay as they are.
void ChangeNumber(address& a, std::int32_t telRef, std::int32_t type, const Text& std,
                  const Text& number, const Text& ext);

struct Telephone {
  std::int32_t ref = 0, type = 0;
  Text std, number, extension, main;
};

// The current numbers of a person (ownerColumn individual_ref) or an organisation
// (organisation_ref), oldest first.
std::vector<Telephone> Telephones(const Text& connection, const char* ownerColumn,
                                  std::int32_t owner);
// Every telephone type, voice and fax.
Text AllTelephoneTypes(const Text& connection);

// ---- dates: the person form shows dd-Mon-yyyy ----

// A date typed as 17-Apr-1961, 17/04/1961 or 1961-04-17, as yyyy-mm-dd; nothing when
// it is not a date.
std::optional<std::string> IsoDate(const std::string& typed);

// ---- the person form ----

// What the person form shows: the stored details or the values a failed save posted.
struct PersonValues {
  Text title, forenames, surname, salutation, honours, dob, gender, email;
  std::int32_t emailType = 0;
  std::int32_t emailRef = 0;
};

PersonValues Stored(const Text& connection, const Person& p);
// What a person form posted; a field the post does not carry keeps its value in `base`
// (an unticked gender, or a post made without the form). The quick-details form names its
// salutation field in lower case.
PersonValues FromPost(const httplib::Request& req, const PersonValues& base = {},
                      const char* salutationField = "Salutation");
// The rows of BuildUser for these values; `extraRows` adds detail bits.
std::string PersonRows(address& a, const Text& connection, const PersonValues& v, bool isUpdate,
                       std::int16_t extraRows);
void SendPersonPage(httplib::Response& res, const Text& connection, const httplib::Request& req,
                    const Person& person, const PersonValues& v, const std::string& top,
                    int status = 200);
// Checks what a person form posted; the messages name the fields. `isoDob` receives the
// date of birth as yyyy-mm-dd.
std::vector<std::string> CheckPerson(const Text& connection, const PersonValues& v,
                                     std::string* isoDob);
// Whether a typed e-mail address has the shape of one (text, an @, text; no blanks).
bool LooksLikeEmail(const Text& email);
std::vector<std::string> CheckTelephone(const Text& connection, const Text& std, const Text& number,
                                        const Text& extension);
// Writes what changed on the person form; what was written, for the page's note (empty
// when nothing changed). A number the library could not store raises NotSaved.
std::vector<std::string> SavePerson(const Text& connection, const httplib::Request& req, address& a,
                                    const Person& person, const PersonValues& before,
                                    const PersonValues& v, const std::string& isoDob);

// ---- one unit of work per page ----

// A write of a page that did not land: what the user is told.
struct NotSaved {
  std::string message;
};
// Raises NotSaved ("Nothing was saved: `what` could not be stored.") when the member just
// called on `a` failed; the library's own text goes to the log.
void Check(address& a, const char* member, const std::string& what);
// Calls a member of `a` through `call`: a failure it raises or traps becomes NotSaved.
void Write(address& a, const char* member, const std::string& what,
           const std::function<void()>& call);
// Runs a page's writes as one unit of work: they all land, or none does. Empty when they
// landed, else what to tell the user (a NotSaved, or a failure of the database).
std::string SaveAsOneUnit(const std::function<void()>& writes);
// "a, b and c".
std::string SavedList(const std::vector<std::string>& parts);

}  // namespace vexlan256::site
