// WordDoc on the sample database and the sample template: bookmarks from SQL, the
// development statement, postal addresses, failures and their properties.
#include "vexlan256/worddoc.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/docx/docx.hpp"
#include "platform/docx/package_fixture.hpp"
#include "support/db_fixture.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256 {
namespace {

using platform::docx::Document;

const std::vector<std::string> kTemplateParts = {
    "[Content_Types].xml",          "_rels/.rels",       "docProps/app.xml",  "docProps/core.xml",
    "word/_rels/document.xml.rels", "word/document.xml", "word/settings.xml", "word/styles.xml"};

class WordDocTest : public testing::SampleDbTest {
 protected:
  void SetUp() override {
    SampleDbTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("vexlan256-worddoc-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    template_ = Path("CPDStatement.dotx");
    out_ = Path("out.docx");
    testing::WriteFile(
        ToUtf8(template_),
        testing::PackFolder(VEXLAN256_SOURCE_DIR "/templates/CPDStatement", kTemplateParts));
    w_.DNSConnectionString = db_.cs();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    SampleDbTest::TearDown();
  }
  Text Path(const std::string& name) const { return FromUtf8((dir_ / name).string()); }
  std::string Saved(const Text& path) { return ToUtf8(Document::Open(ToUtf8(path))->BodyText()); }
  bool Generate(std::optional<std::uint8_t> protect = {}) {
    return w_.GenerateCPDDocument(
        {.templateName = template_, .saveName = out_, .protectDoc = protect});
  }

  std::filesystem::path dir_;
  Text template_;
  Text out_;
  WordDoc w_;
};

// Nothing to fill and no statement: the template is saved unchanged, as a document.
TEST_F(WordDocTest, PlainTemplateIsSavedUnchanged) {
  ASSERT_TRUE(Generate());
  auto templ = Document::Open(ToUtf8(template_));
  EXPECT_EQ(Saved(out_), ToUtf8(templ->BodyText()));
  EXPECT_NE(Document::Open(ToUtf8(out_))->PartXml("[Content_Types].xml").find("document.main+xml"),
            std::string::npos);
  EXPECT_EQ(w_.ErrNo, u"");
}

TEST_F(WordDocTest, StatementListHoldsElevenAndRunsThemAll) {
  for (int i = 0; i < 11; ++i) {
    Text sql =
        u"SELECT 'v" + ToText(i) + u"' AS " + (i == 10 ? u"memberName" : u"nothing" + ToText(i));
    w_.AddSqlBookMark(sql);
  }
  Text twelfth = u"SELECT 'late' AS memberName";
  try {
    w_.AddSqlBookMark(twelfth);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::SubscriptOutOfRange);
  }
  // Columns without a bookmark are skipped; the eleventh statement still fills its own.
  ASSERT_TRUE(Generate());
  EXPECT_NE(Saved(out_).find("v10\n"), std::string::npos);
  EXPECT_EQ(Saved(out_).find("late"), std::string::npos);
  // The list is kept: a second generation runs the statements again.
  ASSERT_TRUE(Generate());
  EXPECT_NE(Saved(out_).find("v10\n"), std::string::npos);
}

// The whole statement: bookmarks from the programme statement and an address column,
// each period as one table of three rows, and its courses in date order.
TEST_F(WordDocTest, WritesTheStatementOfTheSampleProgramme) {
  Text sql =
      u"SELECT i.label_name AS memberName, il.location_ref AS memberAddress FROM individual i, "
      u"individual_loc il WHERE il.individual_ref = i.individual_ref AND i.surname = 'Raman'";
  w_.AddSqlBookMark(sql);
  w_.IndProgrammeRef = 1;
  w_.WordTableFormat = -4;
  ASSERT_TRUE(Generate(2)) << ToUtf8(w_.ErrDesc);
  EXPECT_EQ(w_.WordTableFormat, 0);
  std::string text = Saved(out_);
  for (const char* expected : {
           "Dr P Raman\n40 Park Square\nLeeds\nWest Yorkshire\nLS1 2NP\nUnited Kingdom\n",
           "Programme:\tContinuing professional development\n",
           "Start:\t01 Jan 2024\tEnd:\t31 Dec 2025\n",
           "Value:\t35 Hours\tGrade:\tMerit\n",
           "Status:\tIn progress\n",
           "Period Name:\tYear one\nStart:\t01 Jan 2024\tEnd:\t31 Dec "
           "2024\nValue:\t20\tGrade:\tMerit\n",
           "Name\tValue\tStart\tEnd\tDescription\n"
           "Prepare for chartership - Conservation of historic buildings\t12\t04 Mar 2024\t06 Mar "
           "2024\tThree-day course, York\nTimber frame repair\t6\t15 Apr 2024\t16 Apr "
           "2024\tWorkshop, Weald museum\n",
           "Listed building consent\t3\t01 Oct 2024\t01 Oct 2024\tSeminar\n\n",
           "Period Name:\tYear two\n",
           "Prepare for chartership - Mentoring new staff\t4\t02 Sep 2025\t25 Nov 2025\tPeer "
           "group\n"
           "Fire safety in heritage sites\t5\t14 Oct 2025\t14 Oct 2025\tSite visit, Harrogate\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
  }
  auto saved = Document::Open(ToUtf8(out_));
  std::string xml = saved->PartXml("word/document.xml");
  int tables = 0;
  for (std::size_t at = xml.find("<w:tbl>"); at != std::string::npos;
       at = xml.find("<w:tbl>", at + 1))
    ++tables;
  EXPECT_EQ(tables, 5);  // the template's own, and a period and a course table per period
  EXPECT_NE(saved->PartXml("word/settings.xml").find("<w:documentProtection w:edit=\"forms\""),
            std::string::npos);
}

// A programme with no courses still gets its course table: the heading row alone.
TEST_F(WordDocTest, ProgrammeWithoutCoursesWritesTheHeadingOnly) {
  Exec(u"DELETE FROM ind_cpd");
  w_.IndProgrammeRef = 1;
  ASSERT_TRUE(Generate());
  std::string text = Saved(out_);
  EXPECT_NE(text.find("Periods and courses\n\n\n\nName\tValue\tStart\tEnd\tDescription\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Period Name"), std::string::npos);
}

TEST_F(WordDocTest, TemplateWithoutStatementBookmarkIsSavedButFails) {
  std::string xml = Document::Open(ToUtf8(template_))->PartXml("word/document.xml");
  std::size_t at = xml.find("CPDStatement");
  xml.replace(at, 12, "Elsewhere");
  testing::Entries e;
  for (const auto& name : kTemplateParts)
    e.emplace_back(
        name, name == "word/document.xml" ? xml : Document::Open(ToUtf8(template_))->PartXml(name));
  testing::WriteFile(ToUtf8(template_), testing::StoredZip(e));
  w_.IndProgrammeRef = 1;
  EXPECT_FALSE(Generate());
  EXPECT_TRUE(std::filesystem::exists(ToUtf8(out_)));
  EXPECT_EQ(Saved(out_).find("Period Name"), std::string::npos);
  EXPECT_EQ(w_.ErrNo, u"");
}

// Failures are caught into ErrNo and ErrDesc, which a later success leaves alone.
TEST_F(WordDocTest, FailureIsKeptAcrossALaterSuccess) {
  Text good = template_;
  template_ = Path("missing.dotx");
  EXPECT_FALSE(Generate());
  EXPECT_EQ(w_.ErrNo, u"53");
  EXPECT_NE(w_.ErrDesc.find(u"File not found"), Text::npos);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(out_)));
  template_ = good;
  EXPECT_TRUE(Generate());
  EXPECT_EQ(w_.ErrNo, u"53");
}

TEST_F(WordDocTest, FailuresOfTheStatementSteps) {
  struct Case {
    const char* name;
    Text sql;
    std::int32_t programme;
    std::int32_t number;
  } cases[] = {
      {"address_not_a_number", u"SELECT 'flat 2' AS memberAddress", 0, err::TypeMismatch},
      {"address_null", u"SELECT NULL AS memberAddress", 0, err::InvalidUseOfNull},
      {"unknown_column", u"SELECT nope FROM location", 0, 207},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDoc w;
    w.DNSConnectionString = db_.cs();
    Text sql = c.sql;
    w.AddSqlBookMark(sql);
    EXPECT_FALSE(w.GenerateCPDDocument({.templateName = template_, .saveName = out_}));
    EXPECT_EQ(w.ErrNo, ToText(c.number));
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(out_)));
  }
  // A period key beyond 16 bits overflows.
  Exec(u"UPDATE ind_period SET period_ref = 40000 WHERE period_ref = 2");
  Exec(u"UPDATE cpd_period SET period_ref = 40000 WHERE period_ref = 2");
  w_.IndProgrammeRef = 1;
  EXPECT_FALSE(Generate());
  EXPECT_EQ(w_.ErrNo, ToText(err::Overflow));
}

// SetOptions, AddBookmarkField and ClearOptions one by one; a save that fails gives
// false and ends the engine.
TEST_F(WordDocTest, StepByStepAndASaveThatFails) {
  Text name = u"memberName", value = u"A. Person";
  EXPECT_THROW(w_.AddBookmarkField(name, value), Error);  // no engine yet
  ASSERT_TRUE(w_.SetOptions(template_));
  EXPECT_TRUE(w_.AddBookmarkField(name, value));
  Text missing = u"noSuchMark";
  EXPECT_FALSE(w_.AddBookmarkField(missing, value));
  EXPECT_TRUE(w_.ClearOptions({.saveName = out_}));
  EXPECT_NE(Saved(out_).find("A. Person\n"), std::string::npos);

  ASSERT_TRUE(w_.SetOptions(template_));
  EXPECT_FALSE(w_.ClearOptions({.saveName = Path("no/such/folder.docx")}));
  try {
    w_.AddBookmarkField(name, value);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::ObjectNotSet);
  }
  // A protection type Word does not know fails before saving, and is not caught there.
  ASSERT_TRUE(w_.SetOptions(template_));
  EXPECT_THROW(w_.ClearOptions({.saveName = out_, .protectDoc = 9}), Error);
}

// Objects on different threads generate at once, each with its own engine.
TEST_F(WordDocTest, ObjectsOnSeveralThreadsGenerateAtOnce) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> ok(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      WordDoc w;
      w.DNSConnectionString = db_.cs();
      w.IndProgrammeRef = 1;
      ok[static_cast<std::size_t>(t)] = w.GenerateCPDDocument(
          {.templateName = template_, .saveName = Path("t" + std::to_string(t) + ".docx")});
    });
  for (auto& th : threads) th.join();
  std::string first = Saved(Path("t0.docx"));
  EXPECT_NE(first.find("Fire safety in heritage sites"), std::string::npos);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(ok[static_cast<std::size_t>(t)], 1) << t;
    EXPECT_EQ(Saved(Path("t" + std::to_string(t) + ".docx")), first) << t;
  }
}

struct AddressCase {
  const char* name;
  Text values;  // building_number, building_name, address1, address2, town, postcode
  Text delimiter;
  Text expected;
};

TEST_F(WordDocTest, ReturnAddressJoinsTheLines) {
  const AddressCase cases[] = {
      {"number_name_line_town", u"'12', 'Rose House', 'High St', NULL, 'Leeds', NULL", u", ",
       u"12 Rose House High St, Leeds"},
      {"number_and_name_only", u"'12', 'Rose House', NULL, NULL, NULL, NULL", u", ",
       u"12 Rose House"},
      {"all_blank", u"'  ', '', NULL, ' ', NULL, NULL", u"\r\n", u""},
      {"leading_spaces_go_trailing_stay", u"NULL, NULL, '  High St ', NULL, ' Leeds', 'LS1'",
       u"\r\n", u"High St \r\nLeeds\r\nLS1"},
      {"name_without_number", u"NULL, 'Rose House', 'High St', NULL, NULL, NULL", u"|",
       u"Rose House High St"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(
        u"INSERT INTO location (building_number, building_name, address1, address2, town, "
        u"postcode) VALUES (" +
        c.values + u")");
    auto ref = Scalar(u"SELECT max(location_ref) FROM location").ToLong();
    Variant got = w_.ReturnAddress({.LocationRef = ref, .AddressDeliminator = c.delimiter});
    EXPECT_EQ(got.text(), c.expected);
  }
  EXPECT_EQ(w_.ReturnAddress({.LocationRef = 999999, .AddressDeliminator = u", "}).text(), u"");
  // A connection string argument replaces the object's for later calls.
  WordDoc other;
  EXPECT_EQ(other.ReturnAddress({.LocationRef = 999999, .connectionString = db_.cs()}).text(), u"");
  EXPECT_EQ(other.DNSConnectionString, db_.cs());
}

}  // namespace
}  // namespace vexlan256
