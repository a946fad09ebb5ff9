// The service classes as a host uses them: through an automation script run by the
// command, with made-up deployment values in the environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> RunScript(const std::string& env, const std::string& script,
                                   const std::string& dir, int* status) {
  std::ofstream(dir + "/script.jsonl") << script;
  std::string cmd = env + " " + VEXLAN256_CMD + " run " + dir + "/script.jsonl 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = p ? pclose(p) : -1;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(ServicesThroughTheCommand, MembersAnswerAsTheHostExpects) {
  char tmpl[] = "/tmp/vexlan256-svc-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, ini = dir + "/site.ini";
  const std::string env =
      "VEXLAN256_CIPHER_KEY=AbCdEfGhIjKlMn VEXLAN256_WEEKLY_CODE_MULTIPLIER=37 "
      "VEXLAN256_WEEKLY_CODE_POSITIONS=1,3,5,7 VEXLAN256_WEEKLY_CODE_OFFSET=40 "
      "VEXLAN256_WEEKLY_CODE_WRAP=60";
  const std::string script =
      "{\"new\": \"vexlan256.InIPrefs\", \"as\": \"p\"}\n"
      "{\"call\": \"p.ProfileSaveItem\", \"args\": [\"Site\", \"Colour\", \"blue\", \"" +
      ini +
      "\"]}\n"
      "{\"call\": \"p.ProfileGetItem\", \"args\": [\"SITE\", \"colour\", \"none\", \"" +
      ini +
      "\"]}\n"
      "{\"call\": \"p.ProfileDeleteSection\", \"args\": [\"site\", \"" +
      ini +
      "\"]}\n"
      "{\"call\": \"p.ProfileGetItem\", \"args\": [\"Site\", \"Colour\", \"none\", \"" +
      ini +
      "\"]}\n"
      "{\"call\": \"p.ProfileSaveItem\", \"args\": [\"S\", \"K\", \"V\", \"" +
      dir +
      "/no/x.ini\"]}\n"
      "{\"new\": \"vexlan256.Encoder\", \"as\": \"e\"}\n"
      "{\"call\": \"e.fEncrypt\", \"args\": [\"Member 42\", \"k3y\"]}\n"
      "{\"call\": \"e.fDecrypt\", \"args\": [\"B9EC9E86A886D8BB7B\", \"k3y\"]}\n"
      "{\"call\": \"e.fGetKeyMod\", \"args\": [{\"$int16\": 5}, \"ab\"]}\n"
      "{\"new\": \"vexlan256.decrypt\", \"as\": \"d\"}\n"
      "{\"call\": \"d.fDecryptString\", \"args\": [\"\"]}\n"
      "{\"call\": \"d.fEncryptString\", \"args\": [\"\"]}\n"
      "{\"new\": \"vexlan256.OleDB\", \"as\": \"o\"}\n"
      "{\"call\": \"o.fAssembleString\", \"args\": [\"db1\", \"sa\", \"pw\", \"members\", false]}\n"
      "{\"new\": \"vexlan256.cccheck\", \"as\": \"c\"}\n"
      "{\"call\": \"c.fCheckCC\", \"args\": [\"4111 1111 1111 1111\", \"V\", \"12\", \"2099\"]}\n"
      "{\"new\": \"vexlan256.Codes\", \"as\": \"w\"}\n"
      "{\"call\": \"w.modCode\", \"args\": [100]}\n"
      "{\"new\": \"vexlan256.RegEx\", \"as\": \"r\"}\n"
      "{\"call\": \"r.TestRegExp\", \"args\": [\"(\", \"x\"]}\n"
      "{\"new\": \"vexlan256.Helper\", \"as\": \"h\"}\n"
      "{\"call\": \"h.returnSQLFriendlyString\", \"args\": [\"O'Brien\"]}\n"
      "{\"new\": \"vexlan256.cMD5\", \"as\": \"m\"}\n"
      "{\"call\": \"m.md5\", \"args\": [\"abc\"]}\n";
  int status = -1;
  auto lines = RunScript(env, script, dir, &status);
  ASSERT_EQ(lines.size(), 25u) << status;
  auto expectHas = [&](std::size_t i, const std::string& part) {
    EXPECT_NE(lines[i].find(part), std::string::npos) << "line " << i + 1 << ": " << lines[i];
  };
  expectHas(2, "{\"result\":\"blue\"");
  expectHas(4, "{\"result\":\"none\"");
  expectHas(5, "{\"error\":{\"number\":76,");
  expectHas(7, "{\"result\":\"B9EC9E86A886D8BB7B\"");
  expectHas(7, "\"sKey\":\"k3yk3yk3yk3y\"");  // the key lengthened in place
  expectHas(8, "{\"result\":\"Member 42\"");
  expectHas(9, "{\"result\":\"97\"");
  expectHas(11, "{\"result\":false,\"type\":\"Boolean\"");
  expectHas(12, "{\"result\":{\"$empty\":true}");
  expectHas(14, "Driver=SQL Server;server=db1;uid=sa;pwd=pw;database=members;");
  expectHas(16, "{\"result\":\"True\"");
  expectHas(18, "{\"result\":\"P\"");
  expectHas(18, "\"code\":80");
  expectHas(20, "{\"error\":{\"number\":5017,");
  expectHas(22, "{\"result\":\"O''Brien\"");
  expectHas(24, "{\"result\":\"900150983cd24fb0d6963f7d28e17f72\"");
  fs::remove_all(dir);
}

}  // namespace
