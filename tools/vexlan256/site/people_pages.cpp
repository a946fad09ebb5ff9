#include "site/people_pages.hpp"

#include <httplib.h>

#include <algorithm>

#include "site/address_object.hpp"
#include "site/layout.hpp"
#include "site/site_data.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/dedupe.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::site {

namespace {

constexpr std::size_t kPageSize = 10;

// Person form rows: title, forenames, gender, date of birth; the surname always.
constexpr std::int16_t kPersonRows = 2 | 4 | 8 | 64;
// Salutation and honours.
constexpr std::int16_t kNameExtras = 1024 | 2048;

std::shared_ptr<address> Contacts(const Text& connection, const httplib::Request& req) {
  return std::dynamic_pointer_cast<address>(NewAddress(connection, req));
}

// The library's own failure text goes to the log; the user sees `plain`.
std::string Failure(const std::string& where, const Text& detail, const std::string& plain) {
  Log(where + ": " + ToUtf8(detail));
  return "<ul class=\"error\">\n<li>" + Html(plain) + "</li>\n</ul>\n";
}

std::string Messages(const std::vector<std::string>& messages) {
  if (messages.empty()) return {};
  std::string s = "<ul class=\"error\">\n";
  for (const auto& m : messages) s += "<li>" + Html(m) + "</li>\n";
  return s + "</ul>\n";
}

std::string Note(const std::string& text) {
  return "<p class=\"note\" id=\"note\">" + Html(text) + "</p>\n";
}

Text Lookup(const Text& connection, const char16_t* code) {
  auto rows = Rows(connection, u"SELECT lookup_ref FROM lookup WHERE lookup_code = " +
                                   SqlText(code) + u" AND valid_to IS NULL");
  return rows.empty() ? Text() : rows[0][0];
}

std::int32_t ToNumber(const Text& t) { return ParseNumber(ToUtf8(t)).value_or(0); }

// ---- telephone numbers, as the pages write them ----

// A new default number of a person (individualRef) or an organisation
// (organisationRef), valid from now; a type of 0 or less is the ordinary telephone.
void InsertMainNumber(address& a, const Text& connection, std::int32_t type,
                      std::int32_t individualRef, std::int32_t organisationRef, const Text& std,
                      const Text& number, const Text& ext) {
  InsertTelephoneNumberArgs t{.TeleType = type > 0 ? type : ToNumber(Lookup(connection, u"TEL")),
                              .individualRef = individualRef,
                              .organisationRef = organisationRef,
                              .STD = std,
                              .Number = number,
                              .Extension = ext,
                              .Main = u"Y",
                              .ValidFrom = u"getdate()"};
  a.InsertTelephoneNumber(t);
}

// A stored number's digits changed in place; an empty number ends it. A type of 0 or
// less keeps the stored type; the owner, default mark and comments stay as they are.
void ChangeNumber(address& a, std::int32_t telRef, std::int32_t type, const Text& std,
                  const Text& number, const Text& ext) {
  UpdateTelephoneNumberArgs u{.TelephoneRef = telRef,
                              .TeleType = type > 0 ? type : -1,
                              .individualRef = -1,
                              .organisationRef = -1,
                              .STD = std,
                              .Number = number,
                              .Extension = ext,
                              .Main = u"Blank",
                              .ValidFrom = u"",
                              .ValidTo = number.empty() ? u"getdate()" : u"",
                              .Comments = u"Blank"};
  a.UpdateTelephoneNumber(u);
}

// ---- dates: the person form shows dd-Mon-yyyy ----

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                               "jul", "aug", "sep", "oct", "nov", "dec"};

// A date typed as 17-Apr-1961, 17/04/1961 or 1961-04-17, as yyyy-mm-dd; nothing when
// it is not a date.
std::optional<std::string> IsoDate(const std::string& typed) {
  int d = 0, m = 0, y = 0;
  char mon[4] = {};
  if (std::sscanf(typed.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3 && typed.size() == 10) {
  } else if (std::sscanf(typed.c_str(), "%2d/%2d/%4d", &d, &m, &y) == 3) {
  } else if (std::sscanf(typed.c_str(), "%2d-%3c-%4d", &d, mon, &y) == 3) {
    std::string name(mon, 3);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    m = 0;
    for (int i = 0; i < 12; ++i)
      if (name == kMonths[i]) m = i + 1;
  } else {
    return std::nullopt;
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1800 || y > 2200 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return std::nullopt;
  if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return std::nullopt;
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
  return std::string(out);
}

// ---- the person page ----

struct Telephone {
  std::int32_t ref = 0, type = 0;
  Text std, number, extension, main;
};

std::vector<Telephone> Telephones(const Text& connection, const char* ownerColumn,
                                  std::int32_t owner) {
  std::vector<Telephone> list;
  for (const Row& r : Rows(connection,
                           u"SELECT telephone_ref, isNull(type, 0), isNull(std_code, ''), "
                           u"isNull(number, ''), isNull(extension, ''), isNull(main_number, '') "
                           u"FROM telephone WHERE " +
                               FromUtf8(ownerColumn) + u" = " + Number(owner) +
                               u" AND (valid_to IS NULL OR valid_to > getdate()) "
                               u"ORDER BY telephone_ref"))
    list.push_back({ToNumber(r[0]), ToNumber(r[1]), r[2], r[3], r[4], r[5]});
  return list;
}

// Every telephone type, voice and fax.
Text AllTelephoneTypes(const Text& connection) {
  Text list;
  for (const Row& r : Rows(connection,
                           u"SELECT l.lookup_ref FROM lookup l JOIN lookup_type lt ON "
                           u"lt.lookup_type_ref = l.lookup_type_ref WHERE lt.lookup_type_code = "
                           u"'TELT' AND l.valid_to IS NULL ORDER BY l.sort_order")) {
    if (!list.empty()) list += u',';
    list += r[0];
  }
  return list;
}

// What the person form shows: the stored details or the values a failed save posted.
struct PersonValues {
  Text title, forenames, surname, salutation, honours, dob, gender, email;
  std::int32_t emailType = 0;
  std::int32_t emailRef = 0;
};

PersonValues Stored(const Text& connection, const Person& p) {
  const PersonDetails d = FindPersonDetails(connection, p.ref);
  PersonValues v{p.title,       p.forenames, p.surname, d.salutation, d.honours,
                 d.dateOfBirth, d.gender,    d.email,   d.emailType,  0};
  auto rows =
      Rows(connection, u"SELECT max(email_ref) FROM email WHERE individual_ref = " + Number(p.ref) +
                           u" AND main_email = 'Y' AND (valid_to IS NULL OR valid_to > getdate())");
  if (!rows.empty()) v.emailRef = ToNumber(rows[0][0]);
  return v;
}

// What a person form posted; a field the post does not carry keeps its value in `base`
// (an unticked gender, or a post made without the form). The quick-details form names its
// salutation field in lower case.
PersonValues FromPost(const httplib::Request& req, const PersonValues& base = {},
                      const char* salutationField = "Salutation") {
  PersonValues v = base;
  auto take = [&](const char* name, Text& field) {
    if (req.has_param(name)) field = Posted(req, name);
  };
  take("Title", v.title);
  take("Forename", v.forenames);
  take("Surname", v.surname);
  take(salutationField, v.salutation);
  take("Honours", v.honours);
  take("DOB", v.dob);
  take("Gender", v.gender);
  take("Email", v.email);
  if (req.has_param("EmailType")) v.emailType = PostedNumber(req, "EmailType").value_or(0);
  return v;
}

std::string PersonRows(address& a, const Text& connection, const PersonValues& v, bool isUpdate,
                       std::int16_t extraRows) {
  BuildUserArgs args{
      .detailsbitwise = static_cast<std::int16_t>(kPersonRows | extraRows),
      .mandatorybitwise = 0,
      .IsUpdate = isUpdate,
      .readOnly = u"",
      .sfTitle = v.title,
      .sfForename = v.forenames,
      .sfSurname = v.surname,
      .sfDOB = v.dob,
      .sfGender = v.gender,
      .sfEmail = v.email,
      .Override = true,
      .sfEmailType = v.emailType ? v.emailType : ToNumber(Lookup(connection, u"EML")),
      .sfEmailTypeList = EmailTypeList(connection),
      .sfTelephoneType = ToNumber(Lookup(connection, u"TEL")),
      .sfTelephoneTypeList = TelephoneTypeList(connection),
      .sfCustom = true,
      .sSalutation = v.salutation,
      .sHonours = v.honours,
      // A new person's salutation comes from the site's template when saved; the form
      // would compute one from the still empty name.
      .iAlternateViewBitwise = static_cast<std::int16_t>(isUpdate ? kNameExtras : 2048)};
  return ToUtf8(a.BuildUser(args).ToText());
}

// The telephone table reads the stored number itself; after a refused save the inputs
// get back what was typed.
std::string WithTyped(std::string html, const httplib::Request& req, const std::string& d) {
  for (const char* name : {"TelephoneStd", "Telephone", "TelephoneExt"}) {
    const std::string field = name + d;
    if (!req.has_param(field.c_str())) continue;
    const auto at = html.find("id=\"" + field + "\"");
    if (at == std::string::npos) continue;
    const auto from = html.find("value=\"", at);
    const auto to = from == std::string::npos ? from : html.find('"', from + 7);
    if (to == std::string::npos) continue;
    html.replace(from + 7, to - from - 7, Html(req.get_param_value(field.c_str())));
  }
  return html;
}

void SendPersonPage(httplib::Response& res, const Text& connection, const httplib::Request& req,
                    const Person& person, const PersonValues& v, const std::string& top,
                    int status = 200) {
  auto a = Contacts(connection, req);
  const std::string ref = std::to_string(person.ref);
  std::string body = top;
  std::string rows = PersonRows(*a, connection, v, true, 0);
  std::string email =
      ToUtf8(a->BuildEmail(BuildEmailArgs{.sfEmail = v.email,
                                          .Main = true,
                                          .readOnly = false,
                                          .sfEmailType = v.emailType,
                                          .sfEmailTypeList = EmailTypeList(connection)}));
  std::string phones;
  const Text types = AllTelephoneTypes(connection);
  for (const Telephone& t : Telephones(connection, "individual_ref", person.ref)) {
    BuildTelephoneArgs args{.TelephoneRef = t.ref,
                            .AddType = t.type,
                            .sfEmailTypeList = types,
                            .HTMLNameDifferentiator = Number(t.ref),
                            .mainTurnOffTickBoxOption = true};
    // The number's type and default mark, and a button that makes it the default of its
    // kind (voice or fax) through UpdateTelephoneNumber.
    auto type = Rows(connection,
                     u"SELECT lookup_full_desc FROM lookup WHERE lookup_ref = " + Number(t.type));
    const std::string r = std::to_string(t.ref);
    phones +=
        "<div class=\"telephone\" id=\"tel-" + r + "\">" +
        WithTyped(ToUtf8(a->BuildTelephone(args).ToText()), req, r) + "<p class=\"teltype\">" +
        Html(type.empty() ? Text() : type[0][0]) +
        (t.main == u"Y" ? " &mdash; <span class=\"default\">the default number</span>"
                        : " &mdash; <button type=\"submit\" class=\"AnswerButton\" "
                          "formaction=\"/person/telephone/main\" name=\"main_ref\" value=\"" +
                              r + "\" id=\"default-" + r + "\">Make it the default</button>") +
        "</p></div>\n";
  }
  if (phones.empty()) phones = "<p>No telephone numbers yet.</p>\n";
  if (const Text e = a->LastError; !e.empty())
    body += Failure("person form " + ref, e, "Part of this form could not be built.");
  body +=
      "<form method=\"post\" action=\"/person/save\" id=\"personform\">\n"
      "<input type=\"hidden\" name=\"person\" value=\"" +
      ref + "\">\n<table class=\"form\">\n" + rows + "</table>\n<h2>E-mail</h2>\n" +
      "<table class=\"form\">\n" + email + "</table>\n<h2>Telephone numbers</h2>\n" + phones +
      "<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" value=\"Save details\"> "
      "<a href=\"/person?person=" +
      ref + "\">Cancel</a></p>\n</form>\n";
  // A new number: a form of its own, since the new-number table names its tick box and
  // type without a suffix.
  BuildTelephoneArgs fresh{.IsNew = true,
                           .AddType = ToNumber(Lookup(connection, u"TEL")),
                           .IsMain = u"",
                           .sfEmailTypeList = types,
                           .HTMLNameDifferentiator = u"New"};
  body +=
      "<h2>Add a telephone number</h2>\n<form method=\"post\" action=\"/person/telephone\" "
      "id=\"telform\">\n<input type=\"hidden\" name=\"person\" value=\"" +
      ref + "\">\n" + ToUtf8(a->BuildTelephone(fresh).ToText()) +
      "<p><input type=\"submit\" class=\"AnswerButton\" id=\"addtel\" value=\"Add number\">"
      "</p>\n</form>\n";
  body +=
      "<p><a id=\"back\" href=\"/\">Back to the people</a> | <a id=\"address\" "
      "href=\"/address?person=" +
      ref + "\">" + (person.address.linkRef ? "Edit address" : "Add address") +
      "</a> | <a id=\"quick\" href=\"/quick?person=" + ref + "\">Quick details</a></p>\n";
  SendPage(res, "Details of " + ToUtf8(person.Name()), body, status);
}

// Checks what a person form posted; the messages name the fields.
std::vector<std::string> CheckPerson(const Text& connection, const PersonValues& v,
                                     std::string* isoDob) {
  std::vector<std::string> m;
  if (v.surname.empty()) m.push_back("Surname: is a mandatory field.");
  if (std::string t = CheckLengths(connection, "individual",
                                   {{"title", "Title", v.title},
                                    {"forenames", "First name(s)", v.forenames},
                                    {"surname", "Surname", v.surname},
                                    {"salutation", "Salutation", v.salutation},
                                    {"honours", "Honours", v.honours}});
      !t.empty())
    m.push_back(t);
  if (std::string t = CheckLengths(connection, "email", {{"email_address", "E-mail", v.email}});
      !t.empty())
    m.push_back(t);
  if (!v.email.empty() && (v.email.find(u'@') == Text::npos || v.email.find(u' ') != Text::npos))
    m.push_back("E-mail: this is not an e-mail address.");
  if (!v.gender.empty() && v.gender != u"M" && v.gender != u"F")
    m.push_back("Gender: choose male or female.");
  if (!v.dob.empty()) {
    auto iso = IsoDate(ToUtf8(v.dob));
    if (!iso)
      m.push_back("Date of birth: give a date such as 17-Apr-1961.");
    else if (isoDob)
      *isoDob = *iso;
  }
  return m;
}

std::vector<std::string> CheckTelephone(const Text& connection, const Text& std, const Text& number,
                                        const Text& extension) {
  std::vector<std::string> m;
  if (std::string t = CheckLengths(connection, "telephone",
                                   {{"std_code", "Dialling code", std},
                                    {"number", "Telephone number", number},
                                    {"extension", "Extension", extension}});
      !t.empty())
    m.push_back(t);
  return m;
}

// Writes what changed on the person form; true when anything was written.
bool SavePerson(const Text& connection, const httplib::Request& req, address& a,
                const Person& person, const PersonValues& before, const PersonValues& v,
                const std::string& isoDob) {
  bool changed = false;
  Text set;
  auto column = [&](const char16_t* name, const Text& was, const Text& now, const Text& literal) {
    if (was == now) return;
    if (!set.empty()) set += u", ";
    set += Text(name) + u" = " + literal;
  };
  column(u"title", before.title, v.title, SqlText(v.title));
  column(u"forenames", before.forenames, v.forenames, SqlText(v.forenames));
  column(u"surname", before.surname, v.surname, SqlText(v.surname));
  column(u"salutation", before.salutation, v.salutation, SqlText(v.salutation));
  column(u"honours", before.honours, v.honours, SqlText(v.honours));
  column(u"gender", before.gender, v.gender, SqlText(v.gender));
  if (IsoDate(ToUtf8(before.dob)).value_or("") != isoDob)
    column(u"date_of_birth", u"", u"x", SqlText(FromUtf8(isoDob)));
  // A changed name gets its initials, label and known-as names from the site's templates.
  if (before.title != v.title || before.forenames != v.forenames || before.surname != v.surname ||
      before.honours != v.honours) {
    Text forenames = v.forenames;
    const Text initials = a.GetInitials(forenames);
    NameFormatArgs n{.Title = v.title,
                     .Surname = v.surname,
                     .Forenames = v.forenames,
                     .Honour = v.honours,
                     .Initials = initials};
    const Text label = a.GetLabelName(n);
    n.Forenames = v.forenames;
    const Text knownAs = a.GetKnownAsName(n);
    column(u"initials", u"", u"x", SqlText(initials));
    column(u"label_name", u"", u"x", SqlText(label));
    column(u"known_as", u"", u"x", SqlText(knownAs));
  }
  if (!set.empty()) {
    Execute(connection,
            u"UPDATE individual SET " + set + u" WHERE individual_ref = " + Number(person.ref));
    changed = true;
  }
  if (before.email != v.email || (before.emailType != v.emailType && v.emailType > 0)) {
    if (before.emailRef > 0 && v.email.empty())
      Execute(connection, u"UPDATE email SET valid_to = getdate() WHERE email_ref = " +
                              Number(before.emailRef));
    else if (before.emailRef > 0)
      Execute(connection, u"UPDATE email SET email_address = " + SqlText(v.email) + u", type = " +
                              Number(v.emailType) + u" WHERE email_ref = " +
                              Number(before.emailRef));
    else if (!v.email.empty())
      Execute(connection,
              u"INSERT INTO email (individual_ref, type, email_address, main_email, valid_from) "
              u"VALUES (" +
                  Number(person.ref) + u", " + Number(v.emailType) + u", " + SqlText(v.email) +
                  u", 'Y', getdate())");
    changed = true;
  }
  // Each stored number: its inputs carry the number's reference.
  for (const Telephone& t : Telephones(connection, "individual_ref", person.ref)) {
    const std::string d = std::to_string(t.ref);
    if (!req.has_param(("Telephone" + d).c_str())) continue;
    const Text number = Posted(req, ("Telephone" + d).c_str());
    const Text ext = Posted(req, ("TelephoneExt" + d).c_str());
    // With one input (globalTelNoDisp 0) the form shows dialling code and number
    // together; a changed number is then stored whole, without a dialling code.
    const bool oneInput = !req.has_param(("TelephoneStd" + d).c_str());
    Text shown = t.number;
    if (oneInput && !t.std.empty()) shown = t.std + u" " + t.number;
    const Text std = oneInput ? Text() : Posted(req, ("TelephoneStd" + d).c_str());
    if ((oneInput ? number == shown : std == t.std && number == t.number) && ext == t.extension)
      continue;
    ChangeNumber(a, t.ref, 0, std, number, ext);
    changed = true;
  }
  return changed;
}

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
                SqlText(typeCode) + u" AND l.valid_to IS NULL ORDER BY l.sort_order")) {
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
    d.message = "The duplicate check could not be made: " + ToUtf8(e.description) + ".";
  }
  return d;
}

std::string HiddenPost(const httplib::Request& req) {
  std::string s;
  for (const auto& [name, value] : req.params)
    if (name != "go_on")
      s += "<input type=\"hidden\" name=\"" + Html(name) + "\" value=\"" + Html(value) + "\">\n";
  return s;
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

}  // namespace

std::string PeopleSection(const Text& connection, const httplib::Request& req) {
  const Text search = Posted(req, "q");
  const std::vector<Person> people = People(connection, search);
  const std::size_t pages = std::max<std::size_t>(1, (people.size() + kPageSize - 1) / kPageSize);
  std::size_t page = std::clamp<std::int32_t>(ParseNumber(req.get_param_value("page")).value_or(1),
                                              1, static_cast<std::int32_t>(pages));
  const std::size_t from = (page - 1) * kPageSize, to = std::min(people.size(), from + kPageSize);
  std::string s =
      "<form method=\"get\" action=\"/\" id=\"search\"><p><input type=\"search\" name=\"q\" "
      "id=\"q\" value=\"" +
      Html(search) +
      "\" placeholder=\"name or postcode\"> <input type=\"submit\" value=\"Search\"> "
      "<a href=\"/person/new\" id=\"newperson\">New person</a></p></form>\n";
  if (people.empty())
    s += "<p id=\"nomatch\">Nobody matches &ldquo;" + Html(search) + "&rdquo;.</p>\n";
  else
    s += PeopleTable(people, from, to);
  if (pages > 1) {
    s += "<p class=\"pager\" id=\"pager\">";
    const std::string q =
        search.empty() ? "" : "&amp;q=" + Html(UrlEncode(req.get_param_value("q")));
    for (std::size_t p = 1; p <= pages; ++p)
      s += p == page
               ? "<span>" + std::to_string(p) + "</span>"
               : "<a href=\"/?page=" + std::to_string(p) + q + "\">" + std::to_string(p) + "</a>";
    s += "</p>\n";
  }
  return s;
}

std::string OrganisationSection(const Text& connection) {
  std::string t =
      "<table class=\"list\" id=\"organisations\"><tr><th>organisation</th><th>main "
      "address</th></tr>\n";
  for (const Row& r :
       Rows(connection,
            u"SELECT o.organisation_ref, isNull(o.company_name, ''), isNull(l.display_name, '') "
            u"FROM organisation o LEFT JOIN organisation_loc ol ON ol.org_loc_ref = (SELECT "
            u"max(x.org_loc_ref) FROM organisation_loc x WHERE x.organisation_ref = "
            u"o.organisation_ref AND x.main_location = 'Y' AND (x.valid_to IS NULL OR x.valid_to > "
            u"getdate())) LEFT JOIN location l ON l.location_ref = ol.location_ref ORDER BY "
            u"o.company_name")) {
    const std::string ref = ToUtf8(r[0]);
    t += "<tr id=\"org-" + ref +
         "\"><td><a class=\"organisation\" href=\"/organisation?org=" + ref + "\">" + Html(r[1]) +
         "</a></td><td class=\"address\">" + Html(r[2]) + "</td></tr>\n";
  }
  return t + "</table>\n<p><a href=\"/organisation/new\" id=\"neworg\">New organisation</a></p>\n";
}

void MountPeoplePages(httplib::Server& server, const Text& connection) {
  auto person = [connection](const httplib::Request& req, const char* name) {
    auto ref = ParseNumber(req.get_param_value(name));
    return ref ? FindPerson(connection, *ref) : std::nullopt;
  };
  // A link's number parameter that is missing or not a number is a bad request.
  auto malformed = [](const httplib::Request& req, httplib::Response& res, const char* name) {
    if (ParseNumber(req.get_param_value(name))) return false;
    SendError(res, 400,
              std::string("This link needs ") + name + "=N, with N a number, to say which one.");
    return true;
  };

  server.Get("/person", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "person")) return;
      auto p = person(req, "person");
      if (!p) return SendError(res, 404, "There is no such person.");
      std::string top;
      if (req.has_param("saved")) top = Note("Saved the details of " + ToUtf8(p->Name()) + ".");
      if (req.has_param("unchanged")) top = Note("Nothing was changed.");
      if (req.has_param("created")) top = Note("Created " + ToUtf8(p->Name()) + ".");
      if (req.has_param("added")) top = Note("Added the telephone number.");
      SendPersonPage(res, connection, req, *p, Stored(connection, *p), top);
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
      const bool changed = SavePerson(connection, req, *a, *p, before, v, iso);
      res.set_redirect(
          "/person?person=" + std::to_string(p->ref) + (changed ? "&saved=1" : "&unchanged=1"),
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
               a->UpdateTelephoneNumber(u);
               res.set_redirect("/person?person=" + std::to_string(p->ref) + "&saved=1", 303);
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
      if (number.empty()) m.push_back("Telephone: is a mandatory field.");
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
      const Text result = a->InsertTelephoneNumber(args);
      if (result == u"False" || result == u"-1")
        return SendPersonPage(
            res, connection, req, *p, Stored(connection, *p),
            Failure("InsertTelephoneNumber", a->LastSql, "The number could not be saved."));
      res.set_redirect("/person?person=" + std::to_string(p->ref) + "&added=1", 303);
    });
  });

  // Quick details: only what is still missing is asked for.
  server.Get("/quick", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "person")) return;
      auto p = person(req, "person");
      if (!p) return SendError(res, 404, "There is no such person.");
      const PersonValues v = Stored(connection, *p);
      auto a = Contacts(connection, req);
      Text tel;
      for (const Telephone& t : Telephones(connection, "individual_ref", p->ref))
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
      const std::string rows = ToUtf8(a->BuildGrabDetails(args).ToText());
      const std::string ref = std::to_string(p->ref);
      std::string body = req.has_param("saved") ? Note("Saved, thank you.") : "";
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
      SendPage(res, "Missing details of " + ToUtf8(p->Name()), body);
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
      if (!m.empty())
        return SendPage(res, "Missing details of " + ToUtf8(p->Name()),
                        Messages(m) +
                            "<p><a href=\"javascript:history.back()\" id=\"goback\">Go "
                            "back</a> (what you typed is kept)</p>\n",
                        400);
      auto a = Contacts(connection, req);
      if (iso.empty()) iso = IsoDate(ToUtf8(before.dob)).value_or("");
      SavePerson(connection, req, *a, *p, before, v, iso);
      if (!number.empty()) {
        InsertMainNumber(*a, connection, PostedNumber(req, "TelephoneType").value_or(0), p->ref, 0,
                         std, number, ext);
      }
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
          top += "<form method=\"post\" action=\"/person/create\">\n" + HiddenPost(req) +
                 "<input type=\"hidden\" name=\"go_on\" value=\"1\"><input type=\"submit\" "
                 "class=\"AnswerButton\" id=\"go-on\" value=\"Save as a new person "
                 "anyway\"></form>\n</div>\n";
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
      const std::int32_t ref = a->AddIndividual(args);
      if (ref <= 0)
        return SendNewPerson(res, connection, req, v,
                             Failure("AddIndividual", a->LastError,
                                     "The new person could not be saved; nothing was stored."));
      if (!v.email.empty())
        Execute(connection,
                u"INSERT INTO email (individual_ref, type, email_address, main_email, "
                u"valid_from) VALUES (" +
                    Number(ref) + u", " + Number(v.emailType) + u", " + SqlText(v.email) +
                    u", 'Y', getdate())");
      if (!number.empty()) {
        InsertMainNumber(*a, connection, 0, ref, 0, std, number, ext);
      }
      res.set_redirect("/person?person=" + std::to_string(ref) + "&created=1", 303);
    });
  });

  // ---- organisations and contacts ----

  server.Get("/organisation", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      if (malformed(req, res, "org")) return;
      auto ref = ParseNumber(req.get_param_value("org"));
      auto o = ref ? FindOrganisation(connection, *ref) : std::nullopt;
      if (!o) return SendError(res, 404, "There is no such organisation.");
      auto a = Contacts(connection, req);
      const std::string r = std::to_string(o->ref);
      std::string contacts;
      for (const Row& c :
           Rows(connection,
                u"SELECT c.individual_ref, isNull(c.display_name, ''), "
                u"isNull(c.job_title, '') FROM contact c WHERE c.organisation_ref = " +
                    Number(o->ref) + u" ORDER BY c.contact_ref"))
        contacts += "<li><a href=\"/person?person=" + ToUtf8(c[0]) + "\">" + Html(c[1]) + "</a>" +
                    (c[2].empty() ? "" : ", " + Html(c[2])) + "</li>\n";
      std::string body = req.has_param("saved") ? Note("Saved the organisation.") : "";
      if (req.has_param("created")) body = Note("Created the organisation.");
      if (req.has_param("contact")) body = Note("Added the contact.");
      body +=
          "<form method=\"post\" action=\"/organisation/save\" id=\"orgform\">\n<input "
          "type=\"hidden\" name=\"org\" value=\"" +
          r + "\">\n<table class=\"form\">\n" + CompanyRows(*a, connection, *o, true) +
          "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"save\" "
          "value=\"Save organisation\"></p>\n</form>\n<h2>Contacts</h2>\n<ul "
          "id=\"contacts\">\n" +
          contacts + "</ul>\n<p><a id=\"newcontact\" href=\"/contact/new?org=" + r +
          "\">Add a contact</a> | <a href=\"/\">Back to the list</a></p>\n";
      SendPage(res, ToUtf8(o->name), body);
    });
  });

  PostForm(server, "/organisation/save", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto ref = PostedNumber(req, "org");
      auto o = ref && *ref > 0 ? FindOrganisation(connection, *ref) : std::nullopt;
      if (!o) return SendError(res, 400, "There is no such organisation.");
      const Text name = req.has_param("CompanyName") ? Posted(req, "CompanyName") : o->name;
      auto type = ParseNumber(PostedOrgType(req, "OrgType", "OrgTypeRef"));
      auto status = ParseNumber(PostedOrgType(req, "OrgStatus", "OrgStsRef"));
      std::vector<std::string> m;
      if (name.empty()) m.push_back("Company name: is a mandatory field.");
      if (auto t =
              CheckLengths(connection, "organisation", {{"company_name", "Company name", name}});
          !t.empty())
        m.push_back(t);
      if (!m.empty()) return SendError(res, 400, m.front());
      Text set;
      if (name != o->name) set += u"company_name = " + SqlText(name);
      if (type && *type > 0 && *type != o->type)
        set += (set.empty() ? u"" : u", ") + Text(u"type = ") + Number(*type);
      if (status && *status > 0 && *status != o->status)
        set += (set.empty() ? u"" : u", ") + Text(u"status = ") + Number(*status);
      const Text email = Posted(req, "Email");
      const auto emailType = PostedNumber(req, "EmailType").value_or(0);
      const Text std = Posted(req, "TelephoneStd"), number = Posted(req, "Telephone"),
                 ext = Posted(req, "TelephoneExt");
      const auto telType = PostedNumber(req, "TelephoneType").value_or(0);
      auto tm = CheckTelephone(connection, std, number, ext);
      if (auto t = CheckLengths(connection, "email", {{"email_address", "E-mail", email}});
          !t.empty())
        tm.push_back(t);
      if (!tm.empty()) return SendError(res, 400, tm.front());
      if (!set.empty())
        Execute(connection,
                u"UPDATE organisation SET " + set + u" WHERE organisation_ref = " + Number(o->ref));
      // Only what the post carries is changed.
      if (req.has_param("Email") &&
          (email != o->email || (emailType > 0 && emailType != o->emailType))) {
        if (o->emailRef > 0)
          Execute(connection, u"UPDATE email SET email_address = " + SqlText(email) + u", type = " +
                                  Number(emailType) + u" WHERE email_ref = " + Number(o->emailRef));
        else if (!email.empty())
          Execute(connection,
                  u"INSERT INTO email (organisation_ref, type, email_address, main_email, "
                  u"valid_from) VALUES (" +
                      Number(o->ref) + u", " + Number(emailType) + u", " + SqlText(email) +
                      u", 'Y', getdate())");
      }
      auto a = Contacts(connection, req);
      // With one telephone input the code and number arrive together (see the person page).
      const bool oneInput = !req.has_param("TelephoneStd");
      const Text shown = oneInput && !o->telStd.empty() ? o->telStd + u" " + o->telNo : o->telNo;
      const bool numberChanged =
          oneInput ? number != shown : std != o->telStd || number != o->telNo;
      if (!req.has_param("Telephone")) {
      } else if (o->telRef > 0 &&
                 (numberChanged || ext != o->telExt || (telType > 0 && telType != o->telType))) {
        ChangeNumber(*a, o->telRef, telType, std, number, ext);
      } else if (o->telRef == 0 && !number.empty()) {
        InsertMainNumber(*a, connection, telType, 0, o->ref, std, number, ext);
      }
      res.set_redirect("/organisation?org=" + std::to_string(o->ref) + "&saved=1", 303);
    });
  });

  server.Get("/organisation/new", [=](const httplib::Request& req, httplib::Response& res) {
    Guarded(res, [&] {
      auto a = Contacts(connection, req);
      SendPage(res, "New organisation",
               "<form method=\"post\" action=\"/organisation/create\" id=\"orgform\">\n<table "
               "class=\"form\">\n" +
                   CompanyRows(*a, connection, {}, false) +
                   "</table>\n<p><input type=\"submit\" class=\"AnswerButton\" id=\"create\" "
                   "value=\"Save the new organisation\"> <a href=\"/\">Cancel</a></p>\n</form>\n");
    });
  });

  PostForm(server, "/organisation/create",
           [=](const httplib::Request& req, httplib::Response& res) {
             Guarded(res, [&] {
               const Text name = Posted(req, "CompanyName");
               if (name.empty()) return SendError(res, 400, "Company name: is a mandatory field.");
               if (auto t = CheckLengths(connection, "organisation",
                                         {{"company_name", "Company name", name}});
                   !t.empty())
                 return SendError(res, 400, t);
               auto a = Contacts(connection, req);
               AddOrganisationArgs args{
                   .CompanyName = name,
                   .TradingName = name,
                   .OrganisationType =
                       ParseNumber(PostedOrgType(req, "OrgType", "OrgTypeRef")).value_or(0),
                   .OrganisationStatus =
                       ParseNumber(PostedOrgType(req, "OrgStatus", "OrgStsRef")).value_or(0)};
               const std::int32_t ref = a->AddOrganisation(args);
               if (ref <= 0) {
                 Log("AddOrganisation: " + ToUtf8(a->LastError));
                 return SendError(res, 500, "The new organisation could not be saved.");
               }
               res.set_redirect("/organisation?org=" + std::to_string(ref) + "&created=1", 303);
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
