#include "site/people_form.hpp"

#include <httplib.h>

#include <cstdio>

#include "data_access/data_access.hpp"
#include "site/address_object.hpp"
#include "site/layout.hpp"
#include "vexlan256/address.hpp"

namespace vexlan256::site {

namespace {

// Person form rows: title, forenames, gender, date of birth; the surname always.
constexpr std::int16_t kPersonRows = 2 | 4 | 8 | 64;
// Salutation and honours.
constexpr std::int16_t kNameExtras = 1024 | 2048;

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                               "jul", "aug", "sep", "oct", "nov", "dec"};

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

}  // namespace

std::shared_ptr<address> Contacts(const Text& connection, const httplib::Request& req) {
  return std::dynamic_pointer_cast<address>(NewAddress(connection, req));
}

// The library's own failure text goes to the log; the user sees `plain`.
std::string Failure(const std::string& where, const Text& detail, const std::string& plain) {
  Log(where + ": " + ToUtf8(detail));
  return "<ul class=\"error\">\n<li>" + Html(plain) + "</li>\n</ul>\n";
}

std::string Messages(const std::vector<std::string>& messages) { return ErrorList(messages); }

std::string Note(const std::string& text) {
  return "<p class=\"note\" id=\"note\" role=\"status\">" + Html(text) + "</p>\n";
}

Text Lookup(const Text& connection, const char16_t* code) {
  auto rows = Rows(connection, u"SELECT lookup_ref FROM lookup WHERE lookup_code = " +
                                   SqlText(code) + u" AND " + Current(u""));
  return rows.empty() ? Text() : rows[0][0];
}

std::int32_t ToNumber(const Text& t) { return ParseNumber(ToUtf8(t)).value_or(0); }

std::optional<Person> RequestedPerson(const Text& connection, const httplib::Request& req,
                                      const char* name) {
  auto ref = ParseNumber(req.get_param_value(name));
  return ref ? FindPerson(connection, *ref) : std::nullopt;
}

bool Malformed(const httplib::Request& req, httplib::Response& res, const char* name) {
  if (ParseNumber(req.get_param_value(name))) return false;
  SendError(res, 400,
            std::string("This link needs ") + name + "=N, with N a number, to say which one.");
  return true;
}

// ---- e-mail addresses, as the pages write them ----

void InsertMainEmail(const Text& connection, const char* ownerColumn, std::int32_t ownerRef,
                     std::int32_t type, const Text& email) {
  Execute(connection, u"INSERT INTO email (" + FromUtf8(ownerColumn) +
                          u", type, email_address, main_email, valid_from) VALUES (" +
                          Number(ownerRef) + u", " + Number(type) + u", " + SqlText(email) +
                          u", 'Y', getdate())");
}

void ChangeEmail(const Text& connection, std::int32_t emailRef, std::int32_t type,
                 const Text& email) {
  Execute(connection, u"UPDATE email SET email_address = " + SqlText(email) + u", type = " +
                          Number(type) + u" WHERE email_ref = " + Number(emailRef));
}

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
                           u"'TELT' AND " +
                               Current(u"l") + u" ORDER BY l.sort_order")) {
    if (!list.empty()) list += u',';
    list += r[0];
  }
  return list;
}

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
PersonValues FromPost(const httplib::Request& req, const PersonValues& base,
                      const char* salutationField) {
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

void SendPersonPage(httplib::Response& res, const Text& connection, const httplib::Request& req,
                    const Person& person, const PersonValues& v, const std::string& top,
                    int status) {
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
    // The number's kind heads its own box, above its inputs (a mobile's inputs carry the
    // library's voice caption "Telephone:").
    const std::string typeLine =
        "<p class=\"teltype\"><strong>" + Html(type.empty() ? Text() : type[0][0]) + "</strong>" +
        (t.main == u"Y" ? " &mdash; <span class=\"default\">the default number</span>"
                        : " &mdash; <button type=\"submit\" class=\"AnswerButton\" "
                          "formaction=\"/person/telephone/main\" name=\"main_ref\" value=\"" +
                              r + "\" id=\"default-" + r + "\">Make it the default</button>") +
        "</p>";
    phones += "<div class=\"telephone\" id=\"tel-" + r + "\">" + typeLine +
              WithTyped(ToUtf8(a->BuildTelephone(args).ToText()), req, r) + "</div>\n";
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
  if (v.surname.empty())
    m.push_back("Surname: give the person's surname; it cannot be left empty.");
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
  if (!v.email.empty() && !LooksLikeEmail(v.email))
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

bool LooksLikeEmail(const Text& email) {
  const auto at = email.find(u'@');
  return at != Text::npos && at > 0 && at + 1 < email.size() && email.find(u' ') == Text::npos;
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
  // Digits, blanks and the marks a number is written with; no letters.
  for (const auto& [caption, value] :
       {std::pair{"Dialling code", &std}, {"Telephone number", &number}, {"Extension", &extension}})
    if (value->find_first_not_of(u"0123456789 +()-./") != Text::npos)
      m.push_back(std::string(caption) + ": only digits, blanks and + ( ) - . / may be used.");
  return m;
}

// Writes what changed on the person form; true when anything was written.
std::vector<std::string> SavePerson(const Text& connection, const httplib::Request& req, address& a,
                                    const Person& person, const PersonValues& before,
                                    const PersonValues& v, const std::string& isoDob) {
  std::vector<std::string> saved;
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
    saved.push_back("the name and personal details");
  }
  if (before.email != v.email || (before.emailType != v.emailType && v.emailType > 0)) {
    if (before.emailRef > 0 && v.email.empty())
      Execute(connection, u"UPDATE email SET valid_to = getdate() WHERE email_ref = " +
                              Number(before.emailRef));
    else if (before.emailRef > 0)
      ChangeEmail(connection, before.emailRef, v.emailType, v.email);
    else if (!v.email.empty())
      InsertMainEmail(connection, "individual_ref", person.ref, v.emailType, v.email);
    saved.push_back("the e-mail address");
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
    Write(a, "UpdateTelephoneNumber", "the telephone number " + ToUtf8(number),
          [&] { ChangeNumber(a, t.ref, 0, std, number, ext); });
    saved.push_back("the telephone number " + ToUtf8(number));
  }
  return saved;
}

void Write(address& a, const char* member, const std::string& what,
           const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    if (e.number == kLocked) throw;
    Log(std::string(member) + ": " + std::to_string(e.number) + " " + ToUtf8(e.description));
    throw NotSaved{"Nothing was saved: " + what + " could not be stored."};
  }
  Check(a, member, what);
}

void Check(address& a, const char* member, const std::string& what) {
  if (a.LastError.empty()) return;
  Log(std::string(member) + ": " + ToUtf8(a.LastError));
  a.LastError.clear();
  throw NotSaved{"Nothing was saved: " + what + " could not be stored."};
}

std::string SaveAsOneUnit(const std::function<void()>& writes) {
  try {
    AsOneUnit(writes);
    return {};
  } catch (const NotSaved& n) {
    return n.message;
  } catch (const Error& e) {
    // A database busy with another writer is the page's answer 503 (Guarded), not a
    // refusal of what was typed.
    if (e.number == kLocked) throw;
    Log("database: " + std::to_string(e.number) + " " + ToUtf8(e.description));
    return "Nothing was saved: the database refused the change (the details are in the "
           "server's log).";
  }
}

std::string SavedList(const std::vector<std::string>& parts) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i)
    s += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return s;
}

}  // namespace vexlan256::site
