// The record members as an automation script calls them by name: positional and named
// arguments, omitted ones, and the by-reference values each line prints.
#include "support/db_fixture.hpp"

#include <sstream>

#include "runner.hpp"

namespace vexlan256::testing {
namespace {

using RunScript = RecordsDb;

// This test feeds a script of JSON commands, one per line, to the runner and looks for expected
// fragments in what it prints. The commands share one object named "a", so refs and LastError
// carry over from line to line. The last check reads the table itself.
TEST_F(RunScript, PersonAddressAndTelephone) {
  std::ostringstream out;
  std::istringstream in(
      "{\"new\": \"vexlan256.address\", \"as\": \"a\"}\n"
      "{\"call\": \"a.AddIndividual\", \"args\": {\"Title\": \"Mr\", \"Forenames\": \"John Paul\", "
      "\"Surname\": \"O'Neil\", \"Gender\": \"\"}}\n"
      "{\"call\": \"a.AmmendLocation\", \"args\": {\"sfEntityType\": \"individual\", \"sfSysRef\": "
      "1, "
      "\"sfEntLocRef\": 0, \"sfTown\": \"York\", \"sfValidator\": \"POSTCODE,Postcode\"}}\n"
      "{\"call\": \"a.AmmendLocation\", \"args\": {\"sfEntityType\": \"individual\", \"sfSysRef\": "
      "1, "
      "\"sfEntLocRef\": 0, \"sfTown\": \"York\", \"sfMain\": \"N\"}}\n"
      "{\"call\": \"a.InsertTelephoneNumber\", \"args\": {\"TeleType\": 0, \"individualRef\": 1}}\n"
      "{\"call\": \"a.InsertTelephoneNumber\", \"args\": {\"TeleType\": 0, \"individualRef\": 1, "
      "\"Number\": \" 123 \"}}\n"
      "{\"get\": \"a.LastError\"}\n");
  run::Runner runner(out);
  // Script has to return 0 although two of the calls fail their validation: those failures are
  // ordinary results, not script errors.
  EXPECT_EQ(runner.Script(in), 0);
  std::string lines = out.str();
  // Gender derived and forenames shortened, written back into the caller's variables.
  EXPECT_NE(lines.find("{\"result\":1,\"type\":\"Long\",\"byref\":{\"Title\":\"Mr\",\"Forenames\":"
                       "\"John\",\"Surname\":\"O'Neil\",\"Gender\":\"M\"}}"),
            std::string::npos)
      << lines;
  // The first AmmendLocation asks for a postcode and gives none.
  EXPECT_NE(lines.find("{\"result\":-1,\"type\":\"Long\""), std::string::npos) << lines;
  // The second call's link gets ref 1, so the rejected first call stored no link.
  EXPECT_NE(lines.find("\"sfEntLocRef\":1,"), std::string::npos) << lines;
  // "N" was passed, but the person's only address becomes the main one. The value written back
  // includes the single quotes.
  EXPECT_NE(lines.find("\"sfMain\":\"'Y'\""), std::string::npos) << lines;
  EXPECT_NE(lines.find("{\"result\":\"-1\",\"type\":\"String\""), std::string::npos) << lines;
  EXPECT_NE(lines.find("{\"result\":\"1\",\"type\":\"String\""), std::string::npos) << lines;
  // The message dates from the first AmmendLocation, so the later calls left it in place.
  EXPECT_NE(lines.find("{\"result\":\"|Postcode is a mandatory field.\",\"type\":\"String\"}"),
            std::string::npos)
      << lines;
  // The blanks around " 123 " are trimmed before storing.
  EXPECT_EQ(One("SELECT number FROM telephone"), "123");
}

}  // namespace
}  // namespace vexlan256::testing
