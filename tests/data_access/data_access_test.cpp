// Data access helpers and label/setting lookups on the sample database.
#include <gtest/gtest.h>

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

using DataAccess = SampleDbTest;

bool IsFalse(const Variant& v) { return v.type() == VarType::Boolean && !v.ToBoolean(); }

TEST(SqlQuoteTest, DoublesEveryApostropheOnly) {
  EXPECT_EQ(SqlQuote(u"O'Brien"), u"O''Brien");
  EXPECT_EQ(SqlQuote(u"''"), u"''''");
  EXPECT_EQ(SqlQuote(u""), u"");
  EXPECT_EQ(SqlQuote(u" a "), u" a ");
}

TEST_F(DataAccess, LookupValueAndLookupText) {
  Exec(u"INSERT INTO location (town, county) VALUES ('  Ripon  ', '   ')");
  struct Row {
    const char16_t* sql;
    bool isFalse;
    const char16_t* text;
  };
  const Row rows[] = {
      {u"SELECT town FROM location WHERE location_ref = 999", true, u""},
      {u"SELECT address2 FROM location WHERE location_ref = 1", true, u""},
      {u"SELECT county FROM location WHERE location_ref = 5", true, u""},
      {u"SELECT count(*) FROM location WHERE location_ref = 999", false, u"0"},
      {u"SELECT town FROM location WHERE location_ref = 5", false, u"Ripon"},
      {u"SELECT count(*) FROM location", false, u"5"},
      // Of many rows, the first; of a batch, its first row set.
      {u"SELECT town FROM location ORDER BY location_ref DESC", false, u"Ripon"},
      {u"SET NOCOUNT ON\r\nSELECT town FROM location WHERE location_ref = 5\r\nSELECT 'second'",
       false, u"Ripon"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToUtf8(r.sql));
    const Variant v = LookupValue(r.sql);
    if (r.isFalse) {
      EXPECT_TRUE(IsFalse(v));
    } else {
      ASSERT_TRUE(v.IsText());
      EXPECT_EQ(v.text(), r.text);
    }
    const Variant t = LookupText(r.sql);
    ASSERT_TRUE(t.IsText());
    EXPECT_EQ(t.text(), r.text);
  }
  // The absent row and a count of 0 both compare equal to the number 0.
  EXPECT_TRUE(LookupValue(u"SELECT count(*) FROM location WHERE town = 'x'") ==
              Variant(std::int32_t{0}));
  EXPECT_TRUE(LookupValue(u"SELECT town FROM location WHERE town = 'x'") ==
              Variant(std::int32_t{0}));
}

TEST_F(DataAccess, LookupValueRunsTheWholeBatch) {
  // Only the first row is read, yet the statements after the row set still run.
  const Variant v = LookupValue(
      u"SELECT town FROM location ORDER BY location_ref\r\nUPDATE location SET county = 'Later' "
      u"WHERE location_ref = 1");
  ASSERT_TRUE(v.IsText());
  EXPECT_EQ(Scalar(u"SELECT county FROM location WHERE location_ref = 1").ToText(), u"Later");
  EXPECT_EQ(v.text(), Scalar(u"SELECT town FROM location WHERE location_ref = 1").ToText());
}

TEST_F(DataAccess, InsertAndGetIdCatchesStatementFailuresOnly) {
  const Variant id = InsertAndGetId(u"INSERT INTO location (town) VALUES ('Whitby')");
  EXPECT_EQ(id.ToLong(), 5);
  EXPECT_TRUE(IsFalse(InsertAndGetId(u"INSERT INTO location (no_column) VALUES (1)")));
  EXPECT_TRUE(
      IsFalse(InsertAndGetId(u"INSERT INTO location (location_ref) VALUES (1)")));  // duplicate key
  ThreadSettings::Current().ConnectionString =
      u"Driver=SQLite;Database=/tmp/vexlan256-missing/x.db";
  EXPECT_THROW(InsertAndGetId(u"INSERT INTO location (town) VALUES ('x')"), Error);
}

TEST_F(DataAccess, ConnectionStringArgumentStaysForLaterCalls) {
  ThreadSettings::Current().ConnectionString.clear();
  EXPECT_THROW(LookupValue(u"SELECT 1"), Error);
  ExecuteSql(u"UPDATE location SET town = 'Leeds 1' WHERE location_ref = 1", db_.cs());
  EXPECT_EQ(GetConnectionString(), db_.cs());
  EXPECT_EQ(LookupValue(u"SELECT town FROM location WHERE location_ref = 1").text(), u"Leeds 1");
  EXPECT_THROW(ExecuteSql(u"UPDATE nowhere SET x = 1"), Error);
}

TEST_F(DataAccess, WebConfigKinds) {
  Exec(
      u"INSERT INTO web_config (global_config, setting) VALUES ('tNum', '12'), ('tDate', "
      u"'2026-12-23'), "
      u"('tBad', 'Y'), ('tEmpty', '')");
  EXPECT_EQ(GetWebConfig(u"globalNewUpdate", 1).type(), VarType::Integer);
  EXPECT_EQ(GetWebConfig(u"globalNewUpdate", 1).ToLong(), 3);
  EXPECT_EQ(GetWebConfig(u"missing", 1).ToLong(), 0);
  EXPECT_FALSE(GetWebConfig(u"missing", 4).ToBoolean());
  EXPECT_EQ(GetWebConfig(u"missing", 3).ToText(), u"");
  EXPECT_EQ(GetWebConfig(u"missing", 2).ToDate(), 0.0);
  EXPECT_TRUE(IsFalse(GetWebConfig(u"missing", 0)));
  EXPECT_EQ(GetWebConfig(u"tDate", 2).ToDate(), DateSerial(2026, 12, 23));
  EXPECT_TRUE(GetWebConfig(u"globalLabelsMyIPOnly", 4).ToBoolean());
  EXPECT_TRUE(GetWebConfig(u"tNum", 4).ToBoolean());
  EXPECT_EQ(GetWebConfig(u"tNum", 0).ToText(), u"12");
  EXPECT_THROW(GetWebConfig(u"tBad", 4), Error);
  EXPECT_THROW(GetWebConfig(u"tBad", 1), Error);
  // A dictionary with entries answers first; a key it lacks goes to the table.
  auto dict = std::make_shared<MapDictionary>();
  dict->Add(u"globalNewUpdate", Variant(u"7"));
  dict->Add(u"nullSetting", Variant::Null());
  ThreadSettings::Current().WebConfigDictionary = dict;
  EXPECT_EQ(GetWebConfig(u"globalNewUpdate", 1).ToLong(), 7);
  EXPECT_EQ(GetWebConfig(u"nullSetting", 3).ToText(), u"");
  EXPECT_EQ(GetWebConfig(u"tNum", 1).ToLong(), 12);
}

TEST_F(DataAccess, WebTextLookupOrder) {
  auto& ts = ThreadSettings::Current();
  ts.TextID = 1;
  EXPECT_EQ(GetWebText(u"General", u"Email", u"Email:").ToText(), u"E-mail:");
  EXPECT_EQ(GetWebText(u"General", u"Address2", u"Address 2:").ToText(), u"");  // [/BLANK]
  EXPECT_EQ(GetWebText(u"General", u"NoSuchLabel", u"Default:").ToText(), u"Default:");
  Exec(
      u"INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES ('General', "
      u"'Empty', 1, '')");
  EXPECT_EQ(GetWebText(u"General", u"Empty", u"D").ToText(), u"D");
  // Every apostrophe of the area and the label doubled, at either end too.
  Exec(
      u"INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES ('Gen''s', "
      u"'''O''Neill''s''', 1, 'Found')");
  EXPECT_EQ(GetWebText(u"Gen's", u"'O'Neill's'", u"D").ToText(), u"Found");
  ts.TextID = 2;
  EXPECT_EQ(GetWebText(u"General", u"Email", u"Email:").ToText(), u"Courriel :");
  // The dictionary key is area, label and text id; a hit costs no database call.
  auto dict = std::make_shared<MapDictionary>();
  dict->Add(u"GeneralEmail1", Variant(u"Mail from dictionary"));
  ts.ShowTextDictionary = dict;
  ts.TextID = 1;
  ts.ConnectionString = u"Driver=SQLite;Database=/tmp/vexlan256-missing/x.db";
  auto cfg = std::make_shared<MapDictionary>();
  cfg->Add(u"globalShowLabel", Variant(u"false"));
  ts.WebConfigDictionary = cfg;
  EXPECT_EQ(GetWebText(u"General", u"Email", u"Email:").ToText(), u"Mail from dictionary");
  ts.TextID = 2;
  EXPECT_THROW(GetWebText(u"General", u"Email", u"Email:"), Error);  // goes to the (missing) table
}

// A form reads one caption per label its host has not cached: each is found through the
// label index, not by reading the whole table (which label administration keeps growing).
TEST_F(DataAccess, CaptionLookupsSearchTheLabelIndex) {
  for (const char* sql :
       {"SELECT web_text FROM web_text WHERE web_text_area = 'General' AND web_text_label = "
        "'Email' AND text_id = 1",
        "SELECT web_text_label FROM web_text WHERE web_text_area = 'General' AND web_text_label = "
        "'Email'"}) {
    SCOPED_TRACE(sql);
    const auto plan = Rows(std::string("EXPLAIN QUERY PLAN ") + sql);
    ASSERT_EQ(plan.size(), 1u);
    const std::string& step = plan[0][3];
    EXPECT_EQ(step.rfind("SEARCH web_text USING ", 0), 0u) << step;
    EXPECT_NE(step.find("INDEX ix_web_text_label (web_text_area=? AND web_text_label=?"),
              std::string::npos)
        << step;
  }
}

TEST_F(DataAccess, LabelAdministrationMarksAndAddsLabels) {
  auto& ts = ThreadSettings::Current();
  ts.TextID = 1;
  Exec(u"UPDATE web_config SET setting = 'true' WHERE global_config = 'globalShowLabel'");
  Exec(u"UPDATE web_config SET setting = 'false' WHERE global_config = 'globalLabelsMyIPOnly'");
  EXPECT_EQ(GetWebText(u"General", u"O'Neill", u"Name:").ToText(), u"(General/O'Neill)Name:");
  EXPECT_EQ(GetWebText(u"General", u"O'Neill", u"Name:").ToText(), u"(General/O'Neill)Name:");
  EXPECT_EQ(Scalar(u"SELECT count(*) FROM web_text WHERE web_text_label = 'O''Neill' AND text_id = "
                   u"1 AND web_text "
                   u"IS NULL")
                .ToLong(),
            1);
  EXPECT_EQ(GetWebText(u"General", u"MainAddress", u"x").ToText(),
            u"(General/MainAddress)Main address for <i>(var1)</i><u>[/VAR1]</u><br><b><i> VAR1 "
            u"available</i></b>");
  // Only for one caller address: trailing spaces of the caller's address do not matter.
  Exec(u"UPDATE web_config SET setting = 'true' WHERE global_config = 'globalLabelsMyIPOnly'");
  ts.RemoteHostIP = u"127.0.0.1  ";
  EXPECT_EQ(GetWebText(u"General", u"Email", u"E").ToText(), u"(General/Email)E-mail:");
  ts.RemoteHostIP = u"10.0.0.1";
  EXPECT_EQ(GetWebText(u"General", u"Email", u"E").ToText(), u"E-mail:");
  // A setting the kind cannot take unwinds.
  Exec(u"UPDATE web_config SET setting = 'Y' WHERE global_config = 'globalShowLabel'");
  EXPECT_THROW(GetWebText(u"General", u"Email", u"E"), Error);
}

}  // namespace
}  // namespace vexlan256::testing
