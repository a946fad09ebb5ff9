// MailMerge on the sample database: the merge field catalogue of a group, bodies merged
// for one recipient, and the e-mail lookups.
#include "vexlan256/mailmerge.hpp"

#include <string>

#include "platform/db/database.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// Sample e-mail rows: 1 Hollis, 2 O'Connor, 3 Raman (people, members 1-3), 4 the
// Trust's web address, 5 Hollis & Partners (organisations, members 5 and 4).
class MailMergeDb : public SampleDbTest {
 protected:
  // Group 7: three fields, one with its own caption; group 8: none.
  void AddGroupSeven() {
    Exec(
        u"INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES "
        u"('[Z]', 'Alpha', 'SELECT 1'), ('[Y]', 'Gamma', 'SELECT 2'), ('[X]', 'Beta', 'SELECT 3')");
    Exec(
        u"INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) "
        u"SELECT web_mailmerge_ref, 7 FROM web_mailmerge WHERE merge_field IN ('[Z]', '[Y]', "
        u"'[X]')");
    Exec(
        u"INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES "
        u"('MailMerge', '[X]', 0, 'Beta & co')");
  }
  // Marker `marker` with `sql` for group `group` alone, last in description order.
  void AddField(const Text& marker, const Text& sql, int group) {
    Exec(u"INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES ('" +
         marker + u"', 'zz', '" + sql + u"')");
    Exec(
        u"INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) "
        u"SELECT max(web_mailmerge_ref), " +
        ToText(group) + u" FROM web_mailmerge");
  }
  Text Merge(Text& body, std::int32_t emailRef, std::int32_t group, bool returnIfFalse = true) {
    BuildEmailTextArgs a{.emailBody = body,
                         .emailRef = emailRef,
                         .group = group,
                         .ReturnIfMergeValuesFalse = returnIfFalse};
    Text result = m.BuildEmailText(a);
    body = a.emailBody;
    return result;
  }
  static void Debug(bool on) { ThreadSettings::Current().SysDebug = on; }

  MailMerge m;
};

const Text kGroupSevenSql =
    u"SELECT m.merge_field , m.merge_description FROM web_mailmerge m JOIN "
    u"web_mailmerge_permission p ON p.web_mailmerge_ref = m.web_mailmerge_ref AND "
    u"web_mailmerge_group_ref = 7 ORDER BY m.merge_description";

// ---- Catalogue ----

TEST_F(MailMergeDb, FieldListInDescriptionOrderWithCaptions) {
  AddGroupSeven();
  m.GetMergeFields({.group = 7, .clear = true});
  // The caption comes unencoded from the label table, else the description.
  EXPECT_EQ(m.ReturnMergeOptionsList(),
            u"<option value=\"[Z]\">Alpha</option><option value=\"[X]\">Beta & co</option>"
            u"<option value=\"[Y]\">Gamma</option>");
  m.GetMergeFields({.group = 8, .clear = true});
  EXPECT_EQ(m.ReturnMergeOptionsList(), u"");
}

TEST_F(MailMergeDb, SecondLoadWithoutClearFailsOnTheFirstMarker) {
  AddGroupSeven();
  m.GetMergeFields({.group = 7});
  const Text options = m.ReturnMergeOptionsList();
  // Trap off: the failure reaches the caller, LastError untouched.
  m.LastError = u"before";
  try {
    m.GetMergeFields({.group = 7});
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 457);
  }
  EXPECT_EQ(m.LastError, u"before");
  // Trap on: the number form and the statement; the list as after the first load.
  Debug(true);
  m.GetMergeFields({.group = 7});
  EXPECT_EQ(m.LastError, u"457: This key is already associated with an element of this collection");
  EXPECT_EQ(m.LastSql, kGroupSevenSql);
  EXPECT_EQ(m.ReturnMergeOptionsList(), options);
  // With clear the list loads afresh; with the flag off nothing loads at all.
  m.GetMergeFields({.group = 7, .clear = true});
  EXPECT_EQ(m.ReturnMergeOptionsList(), options);
  m.clearMergeObj = false;
  m.ClearMergeList();
  const auto before = db::StatementCount();
  m.GetMergeFields({.group = 7});
  EXPECT_EQ(db::StatementCount(), before);
  EXPECT_EQ(m.ReturnMergeOptionsList(), u"");
}

TEST_F(MailMergeDb, NullMarkerFailsAtItsRowKeepingEarlierOnes) {
  Exec(
      u"INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES "
      u"('[A]', 'a', 'x'), (NULL, 'b', 'y'), ('[C]', 'c', 'z')");
  Exec(
      u"INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) "
      u"SELECT web_mailmerge_ref, 9 FROM web_mailmerge WHERE merge_description IN ('a', 'b', "
      u"'c')");
  Debug(true);
  m.GetMergeFields({.group = 9});
  EXPECT_EQ(m.LastError, u"94: Invalid use of Null");
  EXPECT_EQ(m.ReturnMergeOptionsList(), u"<option value=\"[A]\">a</option>");
}

TEST_F(MailMergeDb, AddedMarkersAreExactAndUnique) {
  Variant d1(u"One"), k1(u"[K]"), d2(u"Two"), k2(u"[k]");
  m.addMergeField(d1, k1);
  m.addMergeField(d2, k2);  // another letter case is another marker
  try {
    m.addMergeField(d2, k1);
    FAIL() << "duplicate accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 457);
  }
  EXPECT_EQ(m.ReturnMergeOptionsList(),
            u"<option value=\"[K]\">One</option><option value=\"[k]\">Two</option>");
  Variant s(u"SELECT 'x'");
  m.addSqlField(s, k1);
  EXPECT_THROW(m.addSqlField(s, k1), Error);
  m.ClearSqlList();
  m.addSqlField(s, k1);  // cleared: accepted again
}

// ---- Merged texts ----

TEST_F(MailMergeDb, MergesAPersonAndAnOrganisation) {
  Text body = u"Dear [FIRSTNAME] ([MEMBERNO]), [FIRSTNAME]: [ADDRESS]";
  EXPECT_EQ(Merge(body, 1, 1), u"Dear Margaret (1), Margaret: 12 High St, Leeds, WEST YORKSHIRE");
  EXPECT_EQ(m.LastSql, u"SELECT member_ref FROM member WHERE individual_ref = 1");
  // An e-mail row without an individual uses the organisation's member number.
  body = u"[COMPANY] is member [MEMBERNO]";
  EXPECT_EQ(Merge(body, 5, 1), u"Hollis & Partners Ltd is member 4");
  EXPECT_EQ(m.LastSql, u"SELECT member_ref FROM member WHERE organisation_ref = 1");
}

TEST_F(MailMergeDb, MissingValues) {
  // [FIRSTNAME] finds no row for an organisation's member.
  struct Case {
    const char* name;
    bool returnIfFalse;
    const char16_t* result;
  };
  for (const Case& c : {Case{"missing empties the result", true, u""},
                        Case{"missing only blanks the marker", false, u"Dear , no 4"}}) {
    SCOPED_TRACE(c.name);
    Text body = u"Dear [FIRSTNAME], no [MEMBERNO]";
    EXPECT_EQ(Merge(body, 5, 1, c.returnIfFalse), c.result);
    EXPECT_EQ(body, u"Dear , no 4");  // the caller's body is merged either way
  }
  // A statement whose value is the text False counts as missing; so does a recipient
  // without an e-mail row, whose member number is 0.
  AddField(u"[F]", u"SELECT ''False''", 1);
  Text body = u"<[F]>";
  EXPECT_EQ(Merge(body, 1, 1), u"");
  EXPECT_EQ(body, u"<>");
  m.LastSql = u"untouched";
  body = u"[MEMBERNO]";
  EXPECT_EQ(Merge(body, 999, 1), u"");
  EXPECT_EQ(m.LastSql, u"untouched");
}

TEST_F(MailMergeDb, StatementsRunOnlyForMarkersInTheBody) {
  struct Case {
    const char16_t* body;
    int markers;
  };
  for (const Case& c : {Case{u"no markers here, [firstname] in other letters", 0},
                        Case{u"[FIRSTNAME] [FIRSTNAME]", 1},
                        Case{u"[FIRSTNAME] [MEMBERNO] [ACCOUNT] [SALUTATION]", 4}}) {
    SCOPED_TRACE(ToUtf8(c.body));
    Text body = c.body;
    auto before = db::StatementCount();
    Text result = Merge(body, 1, 1);
    // Recipient, member, the group's statements (reloaded: the flag is set), markers.
    EXPECT_EQ(db::StatementCount() - before, 3u + c.markers);
    if (c.markers == 0) {
      EXPECT_EQ(result, c.body);
    }
    m.clearSqlMergeObj = false;
    before = db::StatementCount();
    Merge(body = c.body, 1, 1);
    EXPECT_EQ(db::StatementCount() - before, 2u + c.markers);
    m.clearSqlMergeObj = true;
  }
}

TEST_F(MailMergeDb, AMarkerKeepsTheStatementFirstLoaded) {
  AddField(u"[WHO]", u"SELECT ''one''", 5);
  AddField(u"[WHO]", u"SELECT ''two''", 6);
  Text body = u"[WHO]";
  EXPECT_EQ(Merge(body, 1, 5), u"one");
  EXPECT_EQ(Merge(body = u"[WHO]", 1, 6), u"one");
  m.ClearSqlList();
  EXPECT_EQ(Merge(body = u"[WHO]", 1, 6), u"two");
  // A marker already loaded is passed over without reading its statement: a null one in
  // another group's row does not stop that group's later markers from loading.
  Exec(
      u"INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES "
      u"('[WHO]', 'a', NULL), ('[LATER]', 'b', 'SELECT ''later''')");
  Exec(
      u"INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) "
      u"SELECT web_mailmerge_ref, 7 FROM web_mailmerge WHERE merge_description IN ('a', 'b')");
  Debug(true);
  EXPECT_EQ(Merge(body = u"[WHO] [LATER]", 1, 7), u"two later");
  EXPECT_EQ(m.LastError, u"");
}

TEST_F(MailMergeDb, AFailingStatementStopsTheMerge) {
  AddField(u"[BAD]", u"SELECT nosuchcolumn FROM member WHERE member_ref = [/MEM]", 1);
  Text body = u"[FIRSTNAME] [BAD] [MEMBERNO]";
  EXPECT_THROW(Merge(body, 1, 1), Error);
  Debug(true);
  body = u"[FIRSTNAME] [BAD] [MEMBERNO]";
  EXPECT_EQ(Merge(body, 1, 1), u"");
  // The number form: the engine's number, ": ", its description.
  const std::size_t colon = m.LastError.find(u": ");
  ASSERT_NE(colon, Text::npos) << ToUtf8(m.LastError);
  EXPECT_NO_THROW(std::stol(ToUtf8(m.LastError.substr(0, colon)))) << ToUtf8(m.LastError);
  EXPECT_NE(m.LastError.find(u"nosuchcolumn", colon), Text::npos) << ToUtf8(m.LastError);
  // Markers are taken in catalogue order: those before [BAD] stay replaced.
  EXPECT_EQ(body, u"Margaret [BAD] 1");
  EXPECT_EQ(m.LastSql, u"SELECT member_ref FROM member WHERE individual_ref = 1");
  // Late bound, the trapped call still writes the merged body back.
  auto obj = CreateObject(u"vexlan256.MailMerge");
  auto r = obj->Invoke(
      u"BuildEmailText", InvokeKind::Call,
      {Variant(u"[FIRSTNAME] [BAD]"), Variant(std::int32_t{1}), Variant(std::int32_t{1})});
  EXPECT_EQ(r.value.ToText(), u"");
  EXPECT_EQ(r.byref.at(0).second.ToText(), u"Margaret [BAD]");
}

TEST_F(MailMergeDb, ABadConnectionIsTrapped) {
  Debug(true);
  Text body = u"[FIRSTNAME]";
  BuildEmailTextArgs a{.emailBody = body,
                       .emailRef = 1,
                       .group = 1,
                       .connectionString = u"Driver=SQLite;Database=/nonexistent/x.db"};
  EXPECT_EQ(m.BuildEmailText(a), u"");
  EXPECT_FALSE(m.LastError.empty());
  EXPECT_EQ(a.emailBody, u"[FIRSTNAME]");
}

// ---- E-mail lookups ----

TEST_F(MailMergeDb, EmailAddressOptions) {
  Exec(u"UPDATE individual SET forenames = NULL WHERE individual_ref = 2");
  EXPECT_EQ(m.GetEmailAddresses({.emailRefs = u" 02 ,5,1, 4"}),
            u"<option>Margaret Anne Hollis (margaret.hollis@example.org)</option>"
            u"<option>Hollis &amp; Partners Ltd (office@hollis-partners.example.co.uk)</option>"
            u"<option>Leeds Heritage Trust (www.heritage.example.org)</option>"
            u"<option>O'Connor (d.oconnor@example.com)</option>");
}

TEST_F(MailMergeDb, EmailAddressListFailures) {
  Debug(true);
  Variant d(u"d"), k(u"[K]");
  // Each call empties the author's field list first, whatever follows.
  m.addMergeField(d, k);
  EXPECT_EQ(m.GetEmailAddresses({.emailRefs = u"7"}), u"");
  EXPECT_EQ(m.LastError, u"No email refs entered");
  EXPECT_EQ(m.ReturnMergeOptionsList(), u"");

  for (const char16_t* refs :
       {u"1,x", u"1,,2", u"1;DELETE FROM email", u"1) OR (1=1", u"-1,2", u"1.5,2", u"1,'2'"}) {
    SCOPED_TRACE(ToUtf8(refs));
    m.LastSql = u"old";
    const auto before = db::StatementCount();
    EXPECT_EQ(m.GetEmailAddresses({.emailRefs = refs}), u"");
    EXPECT_EQ(m.LastError, u"13: Type mismatch");
    EXPECT_EQ(m.LastSql, u"");  // no query was built
    EXPECT_EQ(db::StatementCount(), before);
  }
  EXPECT_EQ(Scalar(u"SELECT count(*) FROM email").ToLong(), 5);

  // A null address fails its row; the options before it stay in the result.
  Exec(u"UPDATE email SET email_address = NULL WHERE email_ref = 3");
  EXPECT_EQ(m.GetEmailAddresses({.emailRefs = u"3,1"}),
            u"<option>Margaret Anne Hollis (margaret.hollis@example.org)</option>");
  EXPECT_EQ(m.LastError, u"94: Invalid use of Null");
  EXPECT_NE(m.LastSql.find(u"IN (3,1)"), Text::npos);

  Debug(false);
  EXPECT_THROW(m.GetEmailAddresses({.emailRefs = u"1,x"}), Error);
}

TEST_F(MailMergeDb, SingleAddressAndIndividual) {
  struct Case {
    std::int32_t ref;
    const char16_t* address;
    std::int32_t individual;
  };
  for (const Case& c : {Case{1, u"margaret.hollis@example.org", 1},
                        Case{4, u"", 0},  // a web address is not an e-mail address
                        Case{999, u"", 0}}) {
    SCOPED_TRACE(c.ref);
    std::int32_t ref = c.ref;
    EXPECT_EQ(m.GetEmailAddress(ref), c.address);
    EXPECT_EQ(m.GetIndividualRef(ref), c.individual);
  }
  Text good = u"a.b@example.org", bad = u"a.b@";
  EXPECT_TRUE(m.CheckEmailAddress(good));
  EXPECT_FALSE(m.CheckEmailAddress(bad));

  // Only GetEmailAddress traps; neither writes LastSql.
  ThreadSettings::Current().ConnectionString = u"Driver=SQLite;Database=/nonexistent/x.db";
  Debug(true);
  m.LastSql = u"kept";
  std::int32_t ref = 1;
  EXPECT_EQ(m.GetEmailAddress(ref), u"");
  EXPECT_FALSE(m.LastError.empty());
  EXPECT_THROW(m.GetIndividualRef(ref), Error);
  EXPECT_EQ(m.LastSql, u"kept");
}

}  // namespace
}  // namespace vexlan256::testing
