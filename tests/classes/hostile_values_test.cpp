// Injection strings through every text argument of the members that write or match
// rows: each value travels as one quoted literal (the statements keep their number and
// shape, the value doubled-quoted in them), is stored as given, and nothing outside
// the member's own tables changes, as the stock sqlite3 shell's dump of the database
// before and after shows.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "core/dispatch.hpp"
#include "platform/db/sql_log.hpp"
#include "support/db_fixture.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::testing {
namespace {

const char16_t* const kCorpus[] = {
    u"O'Brien",
    u"'; DROP TABLE individual; --",
    u"x' OR '1'='1",
    u"']; DELETE FROM location; --",
    u"a/* note */b",
    u"-- tail",
    u"semi;colon",
    u"dq\"uote",
    u"]bracket[",
    u"\u2019curly\u2018",         // right and left single quotation marks
    u"\u02BCmodifier\uFF07wide",  // modifier letter apostrophe, fullwidth apostrophe
    u"two''quotes",
    u"line\r\nDELETE FROM individual",
};
const char16_t kPlain[] = u"Plainvalue";

// Every text of a database, one line per row, as the sqlite3 shell dumps it.
std::set<std::string> Dump(const std::string& path) {
  std::set<std::string> lines;
  std::string cmd = "sqlite3 '" + path + "' .dump";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return lines;
  std::string cur;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), p.get())) {
    cur += buf.data();
    // Statements end with ";\n" (a stored line break stays inside its literal).
    if (cur.size() >= 2 && cur.compare(cur.size() - 2, 2, ";\n") == 0) {
      lines.insert(cur);
      cur.clear();
    }
  }
  return lines;
}

bool Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name that follows `prefix` at the start of `line` (quotes skipped), or "".
std::string NameAfter(const std::string& line, const std::string& prefix) {
  if (line.compare(0, prefix.size(), prefix) != 0) return {};
  std::size_t i = prefix.size();
  if (i < line.size() && (line[i] == '"' || line[i] == '\'')) ++i;
  std::size_t j = i;
  while (j < line.size() && Word(line[j])) ++j;
  return line.substr(i, j - i);
}

// The table a dumped row belongs to (an identity counter counts as its table's).
std::string Table(const std::string& dumpLine) {
  if (NameAfter(dumpLine, "INSERT INTO ") == "sqlite_sequence")
    return NameAfter(dumpLine, "INSERT INTO sqlite_sequence VALUES(");
  std::string t = NameAfter(dumpLine, "INSERT INTO ");
  return t.empty() ? dumpLine.substr(0, 40) : t;
}

// A statement with its literals and numbers blanked: what must not change.
std::string Shape(const std::string& sql) {
  std::string out;
  for (std::size_t i = 0; i < sql.size();) {
    if (sql[i] == '\'') {
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == '\'' && j + 1 < sql.size() && sql[j + 1] == '\'')
          j += 2;
        else if (sql[j] == '\'')
          break;
        else
          ++j;
      }
      if (!out.empty() && out.back() == 'N') out.pop_back();
      out += "'?'";
      i = j + 1;
    } else if (std::isdigit(static_cast<unsigned char>(sql[i])) && (i == 0 || !Word(sql[i - 1]))) {
      while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
      out += '#';
    } else {
      out += sql[i++];
    }
  }
  return out;
}

Text Quoted(TextView v) {
  Text q = u"'";
  for (char16_t c : v) q += c == u'\'' ? Text(u"''") : Text(1, c);
  return q + u"'";
}

struct MemberCase {
  const char* name;                 // "Member" of address, or "Class.Member"
  std::vector<NamedArgument> base;  // sane values for the rest
  std::set<std::string> writes;     // tables whose rows it may add or change
};

std::vector<MemberCase> Members() {
  auto L = [](std::int32_t v) { return Variant(v); };
  return {
      {"AddIndividual",
       {{u"Title", Variant(u"Mr")}, {u"Forenames", Variant(u"Tom")}, {u"Surname", Variant(u"Ash")}},
       {"individual", "member"}},
      {"AddOrganisation", {{u"CompanyName", Variant(u"Acme")}}, {"organisation", "member"}},
      {"AddContact",
       {{u"organisationRef", L(1)}, {u"individualRef", L(1)}, {u"DisplayName", Variant(u"D")}},
       {"contact"}},
      {"InsertIndividualAddress",
       {{u"individualRef", L(1)}, {u"Address1", Variant(u"1 Street")}, {u"Town", Variant(u"York")}},
       {"location", "individual_loc", "member"}},
      {"InsertOrganisationAddress",
       {{u"organisationRef", L(1)}, {u"Address1", Variant(u"1 Street")}},
       {"location", "organisation_loc"}},
      {"UpdateIndividualAddress",
       {{u"LocationRef", L(1)}, {u"IndLocRef", L(1)}, {u"Address1", Variant(u"2 Street")}},
       {"location", "individual_loc"}},
      {"InsertTelephoneNumber",
       {{u"TeleType", L(1)}, {u"individualRef", L(1)}, {u"Number", Variant(u"5551234")}},
       {"telephone"}},
      // A read: the type list and lookup type are matched, nothing is written.
      {"BuildEmail",
       {{u"sfEmail", Variant(u"a@b.c")}, {u"sfContainsLookupType", Variant(u"EmailType")}},
       {}},
      {"AmmendLocation",
       {{u"sfEntityType", Variant(u"INDIVIDUAL")},
        {u"sfEntLocRef", L(1)},
        {u"sfSysRef", L(1)},
        {u"sfAddress1", Variant(u"3 Street")},
        {u"sfType", L(6)}},
       {"location", "individual_loc", "member"}},
  };
}

Text ClassOf(const MemberCase& m) {
  std::string n = m.name;
  return n.find('.') == std::string::npos ? Text(u"address") : FromUtf8(n.substr(0, n.find('.')));
}
Text MemberOf(const MemberCase& m) {
  std::string n = m.name;
  return FromUtf8(n.find('.') == std::string::npos ? n : n.substr(n.find('.') + 1));
}

class HostileValues : public SampleDbTest {
 protected:
  // Calls `member` with `base` and `param` = `value`; the SQL texts it sent.
  std::vector<std::string> Send(const MemberCase& m, const Text& param, const Text& value,
                                bool& failed) {
    std::vector<std::string> sent;
    ThreadSettings::Current().ConnectionString = db_.cs();
    db::ObserveSql([&](TextView sql) { sent.push_back(ToUtf8(sql)); });
    std::vector<NamedArgument> args;
    for (const auto& a : m.base)
      if (!EqualsNoCase(a.name, param)) args.push_back(a);
    args.push_back({param, Variant(value)});
    failed = false;
    try {
      CreateObject(u"vexlan256." + ClassOf(m))
          ->Invoke(MemberOf(m), InvokeKind::Call, {}, std::move(args));
    } catch (const Error&) {
      failed = true;
    }
    db::ObserveSql(nullptr);
    return sent;
  }

  // The database file as it is now, and back to it (connections closed first).
  void Snapshot() {
    db::ClearPool();
    std::filesystem::copy_file(db_.path(), db_.path() + ".snap",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Restore() {
    db::ClearPool();
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(db_.path() + suffix);
    std::filesystem::copy_file(db_.path() + ".snap", db_.path(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    std::filesystem::remove(db_.path() + ".snap");
    SampleDbTest::TearDown();
  }
};

TEST_F(HostileValues, EveryTextArgumentTravelsAsOneLiteral) {
  ThreadSettings::Current().SysDebug = false;
  int checked = 0;
  std::string arguments;
  for (const MemberCase& m : Members()) {
    const ClassInfo& info = *FindClass(u"vexlan256." + ClassOf(m));
    const MemberInfo* member = info.Find(MemberOf(m), Access::Method);
    ASSERT_NE(member, nullptr) << m.name;
    for (const ParamInfo& p : member->params) {
      // Connection strings (both spellings) are not values that reach SQL.
      if (p.type != VarType::String || p.name.find(u"ectionString") != Text::npos) continue;
      const std::string where = std::string(m.name) + "." + ToUtf8(p.name);
      bool plainFailed = false;
      // The first call may take a first-time path (a record that does not exist yet).
      // Every later call starts from the database as it was after it.
      Send(m, p.name, kPlain, plainFailed);
      Snapshot();
      const std::set<std::string> before = Dump(db_.path());
      const std::vector<std::string> plain = Send(m, p.name, kPlain, plainFailed);
      // An argument that a plain word does not get past validation never reaches SQL.
      if (plainFailed || plain.empty()) {
        arguments += where + (plainFailed ? "(refused) " : "(no SQL) ");
        continue;
      }
      bool marked = false;
      for (const auto& s : plain)
        marked = marked || s.find(ToUtf8(Quoted(kPlain))) != std::string::npos;
      // Where the plain word is stored, each injection string must be too.
      bool plainStored = false;
      for (const auto& line : Dump(db_.path()))
        plainStored = plainStored || (!before.count(line) &&
                                      line.find(ToUtf8(Quoted(kPlain))) != std::string::npos);

      for (const char16_t* v : kCorpus) {
        Restore();
        // The reference is a harmless word of the same length: a value longer than its
        // column is refused where it is written and the call undone, and the hostile
        // value must take exactly the road that the harmless one takes.
        const Text word(Text(v).size(), u'x');
        bool wordFailed = false;
        const std::vector<std::string> reference = Send(m, p.name, word, wordFailed);
        const bool destructive = v == kCorpus[1] || v == kCorpus[3];
        bool wordStored = false;
        if (destructive)
          for (const auto& line : Dump(db_.path()))
            wordStored = wordStored || (!before.count(line) &&
                                        line.find(ToUtf8(Quoted(word))) != std::string::npos);
        Restore();
        bool failed = false;
        const std::vector<std::string> sent = Send(m, p.name, v, failed);
        ++checked;
        ASSERT_EQ(sent.size(), reference.size()) << where << " with " << ToUtf8(v);
        for (std::size_t k = 0; k < sent.size(); ++k)
          EXPECT_EQ(Shape(sent[k]), Shape(reference[k])) << where << " with " << ToUtf8(v);
        // Passed on unchanged, the value is in the statements as its quoted literal.
        if (marked && !failed) {
          bool found = false;
          for (const auto& s : sent)
            found = found || s.find(ToUtf8(Quoted(v))) != std::string::npos;
          EXPECT_TRUE(found) << where << " with " << ToUtf8(v);
        }
        // After the destructive ones: only the member's own tables changed, and the
        // value is stored as given.
        if (!destructive) continue;
        const std::set<std::string> after = Dump(db_.path());
        ASSERT_FALSE(after.empty());
        std::string stored;
        for (const auto& line : after) {
          if (!before.count(line)) {
            EXPECT_TRUE(m.writes.count(Table(line))) << where << " added or changed " << line;
            stored += line;
          }
        }
        for (const auto& line : before) {
          if (!after.count(line)) {
            EXPECT_TRUE(m.writes.count(Table(line))) << where << " removed or changed " << line;
          }
        }
        if (plainStored && wordStored && !failed) {
          EXPECT_NE(stored.find(ToUtf8(Quoted(v))), std::string::npos)
              << where << ": " << ToUtf8(v) << " is not stored as given";
        }
      }
      arguments += where + (marked ? " " : "(changed) ");
    }
  }
  std::cout << checked << " calls through " << arguments << "\n";
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace vexlan256::testing

namespace vexlan256::testing {
namespace {

// A surname that holds an injection string is found by a duplicate search for exactly
// that text, and by no other.
TEST_F(HostileValues, StoredValuesMatchLiterally) {
  const Text member = Scalar(u"SELECT member_ref FROM member WHERE individual_ref = 1").ToText();
  auto search = [&](const Text& surname) {
    auto d = CreateObject(u"vexlan256.dedupe");
    d->Invoke(u"DNSConnectionString", InvokeKind::Let, {Variant(db_.cs())});
    d->Invoke(u"addColumns", InvokeKind::Call, {Variant(u"individual.surname"), Variant(surname)});
    return d->Invoke(u"search", InvokeKind::Call, {}).value.ToText();
  };
  for (const char16_t* v : kCorpus) {
    Exec(u"UPDATE individual SET surname = " + Quoted(v) + u" WHERE individual_ref = 1");
    EXPECT_EQ(search(v), member) << ToUtf8(v);
    EXPECT_EQ(search(Text(v) + u"x"), u"0") << ToUtf8(v);
  }
}

}  // namespace
}  // namespace vexlan256::testing
