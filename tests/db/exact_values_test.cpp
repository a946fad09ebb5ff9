// Values written and read back exactly: whole numbers of any size with every digit,
// and texts as valid UTF-8 with nothing lost after a lone surrogate.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data_access/data_access.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

class ExactValues : public SampleDbTest {
 protected:
  // What the stock shell prints for a query.
  std::string Shell(const std::string& sql) {
    db::ClearPool();
    std::string out;
    if (FILE* p = ::popen((StockShell() + " '" + db_.path() + "' \"" + sql + "\"").c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    return out;
  }
};

// A whole number of 16 or more digits came back as 4.11111111111111E+15.
TEST_F(ExactValues, WholeNumbersKeepEveryDigit) {
  const struct {
    const char16_t* sql;
    const char16_t* text;
  } cases[] = {
      {u"SELECT 4111111111111111", u"4111111111111111"},
      {u"SELECT -9223372036854775807", u"-9223372036854775807"},
      {u"SELECT 2147483648", u"2147483648"},
      {u"SELECT 2147483647", u"2147483647"},
      {u"SELECT 12.5", u"12.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupValue(c.sql).ToText(), c.text) << ToUtf8(c.sql);
  // From a column, as a merge value or a bookmark reads it.
  Exec(u"CREATE TABLE big (n bigint, d decimal(19,0))");
  Exec(u"INSERT INTO big (n, d) VALUES (4111111111111111, 9999999999999999)");
  EXPECT_EQ(LookupValue(u"SELECT n FROM big").ToText(), u"4111111111111111");
  EXPECT_EQ(LookupValue(u"SELECT d FROM big").ToText(), u"9999999999999999");
}

// "a\xD800b" was stored as "a" followed by U+10062: the b was swallowed. Every text
// written is valid UTF-8; the lone surrogate becomes U+FFFD, through a bound value and
// through a literal alike.
TEST_F(ExactValues, ALoneSurrogateBecomesTheReplacementCharacterAndNothingIsLost) {
  Exec(u"CREATE TABLE t (k int, v varchar(20))");
  const Text lone = Text(u"a") + char16_t(0xD800) + u"b";
  Exec(u"INSERT INTO t (k, v) VALUES (1, '" + lone + u"')");
  // A bound value: a report save sends its texts as procedure parameters.
  auto p = db::Open(db_.cs());
  db::Command insert(p, u"usp_updateReport");
  Exec(u"INSERT INTO report (report_name) VALUES ('r')");
  const Variant ref = Scalar(u"SELECT max(report_ref) FROM report");
  insert.Append({u"ReportRef", db::ParamType::Integer, db::ParamDirection::Input, ref});
  insert.Append({u"ReportName", db::ParamType::Text, db::ParamDirection::Input, Variant(lone)});
  insert.Append({u"ReportStatus", db::ParamType::Integer, db::ParamDirection::Input,
                 Variant(std::int32_t{1})});
  insert.Append({u"ContextUser", db::ParamType::Text, db::ParamDirection::Input, Variant(lone)});
  insert.Execute();
  p->Close();
  EXPECT_EQ(Shell("SELECT hex(v) FROM t WHERE k = 1"), "61EFBFBD62\n");
  EXPECT_EQ(Shell("SELECT hex(report_name) || ' ' || hex(context_user) FROM report WHERE "
                  "report_ref = " +
                  ToUtf8(ref.ToText())),
            "61EFBFBD62 61EFBFBD62\n");
}

}  // namespace
}  // namespace vexlan256::testing
