// One member call: settings read once for the call and again by the next call, and the
// pooled connections' file checked once per call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sql_log.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// The statements sent while it lives.
class Sent {
 public:
  Sent() {
    db::ObserveSql([this](TextView sql) { texts_.push_back(ToUtf8(sql)); });
  }
  ~Sent() { db::ObserveSql(nullptr); }
  long Count(const std::string& text) const {
    return std::count(texts_.begin(), texts_.end(), text);
  }
  void Clear() { texts_.clear(); }

 private:
  std::vector<std::string> texts_;
};

std::string SettingSql(const std::string& name) {
  return "SELECT setting FROM web_config WHERE global_config = '" + name + "'";
}

using MemberCallDb = SampleDbTest;

TEST_F(MemberCallDb, ALookupServesItsCallOnlyAndOnlyItsConnectionString) {
  const Text sql = FromUtf8(SettingSql("memoTest"));
  Setting("memoTest", "first");
  const auto before = db::StatementCount();
  EXPECT_EQ(LookupValueOncePerCall(sql).ToText(), u"first");
  Setting("memoTest", "second");
  EXPECT_EQ(LookupValueOncePerCall(sql).ToText(), u"second");  // outside a call: each time
  {
    const MemberCall outer;
    EXPECT_EQ(LookupValueOncePerCall(sql).ToText(), u"second");
    Setting("memoTest", "third");
    {
      const MemberCall inner;  // joins the outer call
      EXPECT_EQ(LookupValueOncePerCall(sql).ToText(), u"second");
    }
    EXPECT_EQ(LookupValueOncePerCall(sql).ToText(), u"second");
    EXPECT_EQ(db::StatementCount() - before, 2u + 1u);

    // Another database's same statement is its own.
    TempDatabase other;
    ThreadSettings::Current().ConnectionString = other.cs();
    EXPECT_FALSE(LookupValueOncePerCall(sql).ToBoolean());
    ThreadSettings::Current().ConnectionString = db_.cs();
  }
  const MemberCall next;
  EXPECT_EQ(LookupValueOncePerCall(sql).ToText(), u"third");
}

TEST_F(MemberCallDb, AFileReplacedBetweenTwoCallsIsReadAfresh) {
  const Text sql = FromUtf8(SettingSql("fileTest"));
  Setting("fileTest", "old file");
  {
    const MemberCall call;
    EXPECT_EQ(LookupValue(sql).ToText(), u"old file");
  }
  // Another database with its own value, put in the file's place (journal files too)
  // during a call: the call goes on with the file it checked, the next call has the new.
  std::optional<MemberCall> during;
  during.emplace();
  EXPECT_EQ(LookupValue(sql).ToText(), u"old file");
  TempDatabase replacement;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(replacement.path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "INSERT INTO web_config (global_config, setting) VALUES ('fileTest', "
                         "'new file')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::remove((db_.path() + suffix).c_str());
    std::rename((replacement.path() + suffix).c_str(), (db_.path() + suffix).c_str());
  }
  EXPECT_EQ(LookupValue(sql).ToText(), u"old file");
  during.reset();
  during.emplace();
  EXPECT_EQ(LookupValue(sql).ToText(), u"new file");
}

// The call's lookups share one read snapshot: what another connection commits during the
// call shows only after the call writes (or on the next call), and whatever the call
// writes runs outside the snapshot, so that a commit made meanwhile cannot fail it.
TEST_F(MemberCallDb, WritesInACallRunOutsideItsSnapshotAndItsLaterReadsSeeThem) {
  Setting("globalShowLabel", "true");
  Setting("globalLabelsMyIPOnly", "false");
  const Text count = u"SELECT count(*) FROM web_text";
  const auto otherRow = [&](const std::string& label) {
    Exec(
        "INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES "
        "('General', '" +
        label + "', 1, 'x')");
  };
  Exec(
      Text(u"CREATE PROCEDURE usp_note @v varchar(50) AS BEGIN INSERT INTO web_config "
           u"(global_config, setting) VALUES ('proc', @v) END"));
  const MemberCall call;
  const long before = LookupValue(count).ToLong();
  otherRow("OtherA");
  EXPECT_EQ(LookupValue(count).ToLong(), before);  // the call's snapshot
  // A batch that writes, sent as a lookup: run outside the snapshot, after the commit.
  EXPECT_GT(LookupValue(u"SET NOCOUNT ON\r\nINSERT INTO web_config (global_config, setting) "
                        u"VALUES ('written', 'y')\r\nSELECT SCOPE_IDENTITY()")
                .ToLong(),
            0);
  EXPECT_EQ(LookupValue(count).ToLong(), before + 1);
  otherRow("OtherB");
  // Label administration inserts the new label while another commit is newer than the
  // snapshot.
  EXPECT_EQ(vexlan256::WebText(u"General", u"Fresh", u"Fresh:"), u"(General/Fresh)Fresh:");
  EXPECT_EQ(Count("web_text WHERE web_text_label = 'Fresh'"), 1);  // committed for all
  EXPECT_EQ(LookupValue(count).ToLong(), before + 3);
  EXPECT_EQ(LookupValue(FromUtf8(SettingSql("written"))).ToText(), u"y");

  // A procedure called on the call's reader (it may write) ends the snapshot too.
  otherRow("OtherC");
  auto reader = db::OpenReader(db_.cs());
  std::vector<db::Parameter> params{
      {.name = u"v", .type = db::ParamType::Text, .value = Variant(u"z")}};
  reader->Call(u"usp_note", params);
  reader->Close();
  EXPECT_EQ(LookupValue(FromUtf8(SettingSql("proc"))).ToText(), u"z");
  EXPECT_EQ(LookupValue(count).ToLong(), before + 4);
}

// The snapshot holds no writer back, and it ends with the call, also when the call ends
// by a failure: then nothing keeps the log from being emptied.
TEST_F(MemberCallDb, TheSnapshotEndsWithTheCallAndHoldsNoWriterBack) {
  const auto truncate = [&](int timeoutMs) {
    sqlite3_busy_timeout(raw_, timeoutMs);
    const int rc =
        sqlite3_wal_checkpoint_v2(raw_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(raw_, 2000);
    return rc;
  };
  const Text sql = FromUtf8(SettingSql("snapshotTest"));
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "ended by a failure" : "ended normally");
    Setting("snapshotTest", "x");  // the log holds a frame that the snapshot reads
    try {
      const MemberCall call;
      EXPECT_EQ(LookupValue(sql).ToText(), u"x");
      sqlite3_busy_timeout(raw_, 0);
      Exec("UPDATE web_config SET setting = 'y' WHERE global_config = 'snapshotTest'");
      EXPECT_EQ(truncate(0), SQLITE_BUSY);  // the snapshot still reads the log
      if (failing) LookupValue(u"SELECT nothing FROM no_such_table");
    } catch (const Error&) {
    }
    EXPECT_EQ(truncate(2000), SQLITE_OK);
    EXPECT_EQ(LookupValue(sql).ToText(), u"y");
  }
}

class AmendCalls : public RecordsDb {
 protected:
  void SetUp() override {
    RecordsDb::SetUp();
    AddIndividualArgs p{.Title = u"Ms", .Surname = u"Ash"};
    person_ = a.AddIndividual(p);
    AmmendLocationArgs add{.sfEntityType = u"INDIVIDUAL",
                           .sfSysRef = person_,
                           .sfAddress1 = u"1 High St",
                           .sfTown = u"York",
                           .sfType = 5};
    link_ = a.AmmendLocation(add);
    ASSERT_GT(link_, 0);
  }
  std::int32_t Amend(const char16_t* postcode) {
    AmmendLocationArgs f{.sfEntityType = u"INDIVIDUAL",
                         .sfSysRef = person_,
                         .sfEntLocRef = link_,
                         .sfAddress1 = u"1 High St",
                         .sfTown = u"York",
                         .sfPostcode = postcode,
                         .sfMain = u"Y",
                         .sfType = 5};
    return a.AmmendLocation(f);
  }
  std::int32_t person_ = 0, link_ = 0;
};

TEST_F(AmendCalls, EachSettingIsReadOncePerCallAndAChangeShowsOnTheNextCall) {
  Setting("globalLocationUpdate_5", "1");
  Sent sent;
  EXPECT_EQ(Amend(u"YO1 1AA"), link_);
  // Read unconverted to blank the display name, and as a number to compare it: one read.
  EXPECT_EQ(sent.Count(SettingSql("globalDisplayAsReadOnly")), 1);
  EXPECT_EQ(sent.Count(SettingSql("globalLocationUpdate_5")), 1);
  EXPECT_EQ(Count("location"), 1);  // updated in place

  Setting("globalLocationUpdate_5", "2");
  sent.Clear();
  EXPECT_EQ(Amend(u"YO1 2BB"), link_);
  EXPECT_EQ(sent.Count(SettingSql("globalDisplayAsReadOnly")), 1);
  EXPECT_EQ(Count("location"), 2);  // the new policy: replaced
}

using FormCalls = FormsDb;

TEST_F(FormCalls, LabelSwitchesAreReadOncePerFormAndAChangeShowsOnTheNextForm) {
  Setting("globalShowLabel", "false");
  Sent sent;
  BuildAddressArgs args;
  const Text plain = a.BuildAddress(args).ToText();
  EXPECT_EQ(sent.Count(SettingSql("globalShowLabel")), 1);
  EXPECT_EQ(plain.find(u"(General/"), Text::npos);

  Setting("globalShowLabel", "true");
  Setting("globalLabelsMyIPOnly", "false");
  sent.Clear();
  BuildAddressArgs again;
  const Text marked = a.BuildAddress(again).ToText();
  EXPECT_EQ(sent.Count(SettingSql("globalShowLabel")), 1);
  EXPECT_EQ(sent.Count(SettingSql("globalLabelsMyIPOnly")), 1);
  EXPECT_NE(marked.find(u"(General/"), Text::npos);
}

}  // namespace
}  // namespace vexlan256::testing
