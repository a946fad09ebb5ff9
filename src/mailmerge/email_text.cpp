// E-mail bodies merged for one recipient, and the e-mail lookups of the merge pages.
#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "mailmerge/mailmerge.hpp"
#include "platform/db/database.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::mailmerge {

namespace {

// What a merge statement gives when it finds nothing (LookupValue's false as text).
constexpr TextView kMissing = u"False";

// "12, 7,3" as "12,7,3": each item a whole number in decimal digits, else 13 before any
// query is built. Leading zeros are dropped, so no item can be longer than a number.
Text WholeNumberList(const Text& refs) {
  Text list;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = refs.find(u',', start);
    const Text item =
        Trim(TextView(refs).substr(start, comma == Text::npos ? Text::npos : comma - start));
    if (item.empty()) Raise(err::TypeMismatch);
    for (char16_t c : item)
      if (c < u'0' || c > u'9') Raise(err::TypeMismatch);
    const std::size_t first = item.find_first_not_of(u'0');
    if (!list.empty()) list += u',';
    list += first == Text::npos ? Text(u"0") : item.substr(first);
    if (comma == Text::npos) return list;
    start = comma + 1;
  }
}

}  // namespace

std::int32_t GetMemberRef(std::int32_t individual, std::int32_t organisation, Report report) {
  const Text sql = individual <= 0 ? u"SELECT member_ref FROM member WHERE organisation_ref = " +
                                         SqlQuote(ToText(organisation))
                                   : u"SELECT member_ref FROM member WHERE individual_ref = " +
                                         SqlQuote(ToText(individual));
  const std::int32_t member = LookupValue(sql).ToLong();
  report.LastSql = sql;
  return member;
}

Text BuildEmailText(Text& body, MarkerList& statements, const MergeRequest& request,
                    Report report) {
  Text result;
  WithFailureTrap(
      [&] {
        bool complete = true;
        std::int32_t member = 0;
        ApplyConnectionString(request.connectionString);
        // The call's reader: the recipient, member and marker lookups share its snapshot.
        auto connection = db::OpenReader(ThreadSettings::Current().ConnectionString);
        auto rows = connection->Open(
            u"SELECT isNull(individual_ref,0), isNull(organisation_ref,0) FROM email WHERE "
            u"email_ref= " +
            SqlQuote(ToText(request.emailRef)));
        if (!rows->Eof())
          member = GetMemberRef(rows->Field(0).ToLong(), rows->Field(1).ToLong(), report);
        rows->Close();
        LoadSqlFields(statements, request.reloadStatements, request.group, report);
        const Text memberText = ToText(member);
        for (const auto& [marker, statement] : statements) {
          // A marker absent from the body costs no statement.
          if (marker.empty() || body.find(marker) == Text::npos) continue;
          Text value = LookupValue(ReplaceAll(statement, u"[/MEM]", memberText)).ToText();
          if (value == kMissing) {
            if (request.returnIfMergeValuesFalse) complete = false;
            value.clear();
          }
          body = ReplaceAll(body, marker, value);
        }
        if (complete) result = body;
        connection->Close();
      },
      [&](const Error& e) { report.LastError = NumberForm(e); });
  return result;
}

Text GetEmailAddresses(const Text& emailRefs, const Text& connectionString, Report report) {
  Text result;
  Text sql;
  WithFailureTrap(
      [&] {
        if (emailRefs.size() < 2) {
          report.LastError = u"No email refs entered";
          return;
        }
        const Text list = WholeNumberList(emailRefs);
        // Each name part is left out where it is null; a null address makes the whole
        // text null, and reading it fails.
        sql =
            u"SELECT isNull(o.company_name + ' ', '') + isNull(i.forenames + ' ', '') + "
            u"isNull(i.surname + ' ', '') + '(' + e.email_address + ')' FROM email e "
            u"LEFT OUTER JOIN individual i ON i.individual_ref = e.individual_ref "
            u"LEFT OUTER JOIN organisation o ON o.organisation_ref = e.organisation_ref "
            u"WHERE e.email_ref IN (" +
            list + u") ORDER BY isNull(i.surname, o.company_name)";
        ApplyConnectionString(connectionString);
        auto connection = db::Open(ThreadSettings::Current().ConnectionString);
        auto rows = connection->Open(sql);
        while (!rows->Eof()) {
          result += u"<option>" + HtmlEncode(rows->Field(0).ToText()) + u"</option>";
          rows->MoveNext();
        }
        rows->Close();
        connection->Close();
      },
      [&](const Error& e) {
        report.LastError = NumberForm(e);
        report.LastSql = sql;
      });
  return result;
}

Text GetEmailAddress(std::int32_t emailRef, Report report) {
  Text result;
  WithFailureTrap(
      [&] {
        const Text address =
            LookupValue(u"SELECT isNull(email_address,'') FROM email WHERE email_ref= " +
                        SqlQuote(ToText(emailRef)))
                .ToText();
        if (IsValidEmail(address)) result = address;
      },
      [&](const Error& e) { report.LastError = NumberForm(e); });
  return result;
}

std::int32_t GetIndividualRef(std::int32_t emailRef) {
  return LookupValue(u"SELECT isNull(individual_ref,0) FROM email WHERE email_ref= " +
                     SqlQuote(ToText(emailRef)))
      .ToLong();
}

}  // namespace vexlan256::mailmerge
