// The automation script runner: one printed line per operation, the JSON <-> Variant
// mapping, by-reference results, threads and the errors of bad lines.
#include <gtest/gtest.h>

#include <sstream>

#include "runner.hpp"

namespace {

struct Script {
  std::string out;
  int status;
};

Script RunScript(const std::string& text) {
  std::ostringstream out;
  std::istringstream in(text);
  vexlan256::run::Runner runner(out);
  int status = runner.Script(in);
  return {out.str(), status};
}

TEST(Runner, OperationsPrintOneLineEach) {
  auto r = RunScript(
      "# a comment\n"
      "{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n"
      "\n"
      "{\"call\": \"a.Connection\", \"args\": [\"Driver=SQLite;Database=site.db\"]}\n"
      "{\"let\": \"a.LastSql\", \"value\": \"O'Brien \\u00e9\"}\n"
      "{\"get\": \"a.lastsql\"}\n"
      "{\"call\": \"a.LASTSQL\"}\n"
      "{\"call\": \"a.TextID\", \"args\": {\"TXTID\": {\"$int16\": 4}}}\n"
      "{\"release\": \"a\"}\n"
      "{\"call\": \"a.LastSql\"}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\"ok\":true}\n"
            "{\"result\":{\"$empty\":true},\"type\":\"Empty\",\"byref\":{\"connectionString\":"
            "\"Driver=SQLite;Database=site.db\"}}\n"
            "{\"ok\":true}\n"
            "{\"result\":\"O'Brien \xC3\xA9\",\"type\":\"String\"}\n"
            "{\"result\":\"O'Brien \xC3\xA9\",\"type\":\"String\",\"byref\":{}}\n"
            "{\"result\":{\"$empty\":true},\"type\":\"Empty\",\"byref\":{\"TxtID\":4}}\n"
            "{\"ok\":true}\n"
            "{\"error\":{\"number\":424,\"description\":\"Object required: no variable a\","
            "\"source\":\"vexlan256 run\"}}\n");
}

TEST(Runner, LoneSurrogatesSurviveTheRoundTrip) {
  auto r = RunScript(
      "{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n"
      "{\"let\": \"a.LastError\", \"value\": \"x\\ud800y\\udc00\"}\n"
      "{\"get\": \"a.LastError\"}\n");
  EXPECT_NE(r.out.find("{\"result\":\"x\\ud800y\\udc00\",\"type\":\"String\"}"), std::string::npos)
      << r.out;
}

TEST(Runner, BadLinesAndFailedCallsGoOn) {
  // Each bad line gets its own error line and the script carries on; exit status 2.
  auto r = RunScript(
      "not json\n"
      "[1, 2]\n"
      "{\"frobnicate\": 1}\n"
      "{\"new\": \"vexlan256.nothing\"}\n"
      "{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n"
      "{\"call\": \"a.NoSuchMember\"}\n"
      "{\"call\": \"a.TextID\", \"args\": [\"seven\"]}\n"
      "{\"call\": \"a.TextID\", \"args\": [1, 2]}\n"
      "{\"call\": \"a.TextID\"}\n"
      "{\"let\": \"a.Connection\", \"value\": \"x\"}\n"
      "{\"call\": \"a.TextID\", \"args\": [{\"$obj\": \"zz\"}]}\n"
      "{\"call\": \"a.TextID\", \"args\": {\"TxtId\": 1, \"nope\": 2}}\n"
      "{\"call\": \"a.TextID\", \"args\": [{\"$date\": \"2026-02-30\"}]}\n"
      "{\"call\": \"a.TextID\", \"args\": [{\"$date\": \"2025-02-29 10:00:00\"}]}\n");
  EXPECT_EQ(r.status, 2);
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 14u) << r.out;
  EXPECT_EQ(got[0].rfind("{\"error\":{\"number\":0,\"description\":\"line 1: not JSON", 0), 0u);
  EXPECT_EQ(got[1],
            "{\"error\":{\"number\":0,\"description\":\"line 2: not a JSON object\","
            "\"source\":\"vexlan256 run\"}}");
  EXPECT_EQ(got[2],
            "{\"error\":{\"number\":0,\"description\":\"line 3: not a known operation\","
            "\"source\":\"vexlan256 run\"}}");
  auto number = [](const std::string& l) { return l.substr(0, l.find(",\"description\"")); };
  EXPECT_EQ(got[3],
            "{\"error\":{\"number\":429,\"description\":\"ActiveX component can't create object "
            "(vexlan256.nothing)\",\"source\":\"vexlan256\"}}");
  EXPECT_EQ(got[4], "{\"ok\":true}");
  // The standard texts name the class, the member and the argument.
  EXPECT_EQ(got[5],
            "{\"error\":{\"number\":438,\"description\":\"Object doesn't support this property or "
            "method (address.NoSuchMember)\",\"source\":\"vexlan256\"}}");
  EXPECT_EQ(number(got[6]), "{\"error\":{\"number\":13");
  EXPECT_EQ(number(got[7]), "{\"error\":{\"number\":450");
  EXPECT_EQ(got[8],
            "{\"error\":{\"number\":449,\"description\":\"Argument not optional (address.TextID, "
            "TxtID)\",\"source\":\"vexlan256\"}}");
  EXPECT_EQ(number(got[9]), "{\"error\":{\"number\":450");
  EXPECT_EQ(got[10].rfind("{\"error\":{\"number\":0,\"description\":\"line 11: no variable zz", 0),
            0u);
  EXPECT_EQ(
      got[11],
      "{\"error\":{\"number\":448,\"description\":\"Named argument not found (address.TextID, "
      "nope)\",\"source\":\"vexlan256\"}}");
  // A day its month does not have is refused, not carried into the next month.
  for (int i : {12, 13})
    EXPECT_EQ(got[i].rfind("{\"error\":{\"number\":0,\"description\":\"line " +
                               std::to_string(i + 1) + ": $date needs",
                           0),
              0u)
        << got[i];
}

TEST(Runner, ObjectsBelongToTheThreadThatMadeThem) {
  auto r = RunScript(
      "{\"new\": \"vexlan256.address\", \"as\": \"w\", \"thread\": \"worker\"}\n"
      "{\"call\": \"w.TextID\", \"args\": [1], \"thread\": \"worker\"}\n"
      "{\"call\": \"w.TextID\", \"args\": [1]}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"byref\":{\"TxtID\":1}"), std::string::npos);
  EXPECT_NE(r.out.find("{\"error\":{\"number\":-2147417842"), std::string::npos) << r.out;
}

TEST(Runner, ValuesMapBothWays) {
  // LastSql is a text property: every JSON value is converted to text on the way in.
  struct Case {
    const char* json;
    const char* printed;
  } cases[] = {
      {"12", "\"12\""},
      {"1.5", "\"1.5\""},
      {"true", "\"True\""},
      {"{\"$int16\": 5}", "\"5\""},
      {"{\"$byte\": 255}", "\"255\""},
      {"{\"$double\": 2}", "\"2\""},
      {"{\"$date\": \"2026-12-23\"}", "\"23/12/2026\""},
      {"{\"$date\": \"2026-12-23 14:05:00\"}", "\"23/12/2026 14:05:00\""},
      {"{\"$empty\": true}", "\"\""},
  };
  for (const auto& c : cases) {
    auto r = RunScript(std::string("{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n") +
                       "{\"let\": \"a.LastSql\", \"value\": " + c.json + "}\n" +
                       "{\"get\": \"a.LastSql\"}\n");
    EXPECT_NE(r.out.find(std::string("{\"result\":") + c.printed), std::string::npos)
        << c.json << "\n"
        << r.out;
  }
  // Null cannot become a text: the host's "Invalid use of Null".
  auto r = RunScript(
      "{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n"
      "{\"let\": \"a.LastSql\", \"value\": null}\n");
  EXPECT_NE(r.out.find("{\"error\":{\"number\":94"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST(Runner, ObjectResultsEnumerationAndTheDefaultMember) {
  auto r = RunScript(
      "{\"new\": \"vexlan256.Report\", \"as\": \"r\"}\n"
      "{\"each\": \"r\", \"as\": \"pi\"}\n"
      "{\"new\": \"vexlan256.ReportPageInstance\", \"as\": \"p\"}\n"
      "{\"call\": \"p.ParameterSet\", \"as\": \"ps\"}\n"
      "{\"get\": \"ps.ParameterCount\"}\n"
      "{\"get\": \"p.ParameterSet\"}\n"
      "{\"each\": \"ps\"}\n"
      "{\"call\": \"r\", \"args\": [1]}\n"
      "{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n"
      "{\"set\": \"a.LastSql\", \"value\": {\"$obj\": \"ps\"}}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\"ok\":true}\n"
            "{\"items\":[]}\n"
            "{\"ok\":true}\n"
            "{\"result\":{\"$obj\":\"ps\"},\"type\":\"Object\",\"byref\":{}}\n"
            "{\"result\":0,\"type\":\"Integer\"}\n"
            // The same object keeps the name it was given.
            "{\"result\":{\"$obj\":\"ps\"},\"type\":\"Object\"}\n"
            // A parameter set's NewEnum is an ordinary property: not enumerable.
            "{\"error\":{\"number\":438,\"description\":\"Object doesn't support this property or "
            "method (ReportParameterSet: for each)\",\"source\":\"vexlan256\"}}\n"
            // The default member of a Report is PageInstanceItem.
            "{\"error\":{\"number\":9,\"description\":\"Subscript out of range\",\"source\":"
            "\"vexlan256\"}}\n"
            "{\"ok\":true}\n"
            "{\"error\":{\"number\":450,\"description\":\"Wrong number of arguments or invalid "
            "property assignment\",\"source\":\"vexlan256\"}}\n");
}

}  // namespace
