// The ODBC adapter against a real database server: PostgreSQL from Debian's packages,
// started for each test in a temporary folder on a Unix socket and stopped by its process
// id. The same cases run on the SQLite ODBC driver where that driver can (it takes one
// statement per call and has no procedures).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data_access/data_access.hpp"
#include "platform/db/internal.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::db {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts argv (as `user` when one is given) with its output appended to `log`.
pid_t Spawn(std::vector<std::string> argv, const std::string& user, const std::string& log) {
  if (!user.empty()) argv.insert(argv.begin(), {"runuser", "-u", user, "--"});
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* out = std::fopen(log.c_str(), "a");
    if (out) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Runs argv (as `user` when one is given) and waits at most `limit`; the exit status, or
// -1 when it had to be killed.
int RunFor(std::vector<std::string> argv, const std::string& user, std::chrono::seconds limit,
           const std::string& log) {
  const pid_t pid = Spawn(std::move(argv), user, log);
  const auto end = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PostgreSQL server of its own: initdb into a temporary folder, the postmaster on a
// socket in that folder (no TCP port at all), run as the packaging's postgres user when
// the tests run as root (the server refuses root).
class PostgresServer {
 public:
  bool Start(std::string& why) {
    fs::path bin;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql"))
      if (fs::exists(e.path() / "bin/postgres") && e.path() > bin.parent_path())
        bin = e.path() / "bin";
    if (bin.empty()) {
      why = "no PostgreSQL server under /usr/lib/postgresql (scripts/install-deps installs it)";
      return false;
    }
    char tmpl[] = "/tmp/vexlan256-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
      why = "mkdtemp failed";
      return false;
    }
    dir_ = tmpl;
    if (getuid() == 0) {
      user_ = "postgres";
      if (RunFor({"chown", user_, dir_}, "", std::chrono::seconds(10), "/dev/null") != 0) {
        why = "cannot hand " + dir_ + " to the postgres user";
        return false;
      }
    }
    log_ = dir_ + "/server.log";
    if (RunFor({(bin / "initdb").string(), "-D", dir_ + "/data", "-A", "trust", "-U", "vx", "-E",
                "UTF8", "--no-locale", "--no-sync"},
               user_, std::chrono::seconds(60), log_) != 0) {
      why = "initdb failed: " + ReadFile(log_);
      return false;
    }
    child_ = Spawn({(bin / "postgres").string(), "-D", dir_ + "/data", "-k", dir_, "-c",
                    "listen_addresses=", "-p", "5432", "-c", "fsync=off"},
                   user_, log_);
    // Ready when postmaster.pid says so; its first line is the server's own pid.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      const std::string pidFile = ReadFile(dir_ + "/data/postmaster.pid");
      if (pidFile.find("ready") != std::string::npos) {
        server_ = std::stoi(pidFile);
        return true;
      }
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "the server did not start: " + ReadFile(log_);
    return false;
  }

  // Fast shutdown by pid (open sessions are ended), then the folder goes.
  void Stop() {
    if (server_ > 0) kill(server_, SIGINT);
    if (child_ > 0) {
      const auto end = Clock::now() + std::chrono::seconds(15);
      int status = 0;
      bool gone = false;
      while (!gone && Clock::now() < end) {
        gone = waitpid(child_, &status, WNOHANG) == child_;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!gone) {
        if (server_ > 0) kill(server_, SIGKILL);
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
      }
    }
    child_ = -1;
    server_ = -1;
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
      dir_.clear();
    }
  }

  Text ConnectionString() const {
    return u"Driver={PostgreSQL Unicode};Servername=" + FromUtf8(dir_) +
           u";Port=5432;Database=postgres;UID=vx;";
  }

 private:
  std::string dir_, user_, log_;
  pid_t child_ = -1;
  pid_t server_ = -1;
};

enum class Backend : std::uint8_t { Postgres, SqliteOdbc };

class OdbcServer : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      std::string why;
      if (!server_.Start(why)) {
        server_.Stop();
        FAIL() << why;
      }
      cs_ = server_.ConnectionString();
    } else {
      char tmpl[] = "/tmp/vexlan256-odbc-XXXXXX";
      const int fd = mkstemp(tmpl);
      ::close(fd);
      file_ = tmpl;
      cs_ = u"Driver=SQLite3;Database=" + FromUtf8(file_);
    }
    auto c = Open(cs_);
    c->Open(
        u"CREATE TABLE person (id integer PRIMARY KEY, name varchar(50), born date, seen "
        u"timestamp, score double precision, big numeric(18,0), note text)");
    c->Open(u"INSERT INTO person (id, name) VALUES (1, 'Ann')");
    c->Close();
  }
  void TearDown() override {
    ClearPool();
    ThreadSettings::Current().ConnectionString.clear();
    if (GetParam() == Backend::Postgres) server_.Stop();
    if (!file_.empty()) std::remove(file_.c_str());
  }
  bool Batches() const { return GetParam() == Backend::Postgres; }
  std::string Names() {
    auto c = Open(cs_);
    auto rows = c->Open(u"SELECT name FROM person ORDER BY id");
    std::string out;
    for (; !rows->Eof(); rows->MoveNext()) out += ToUtf8(rows->Field(0).ToText()) + " ";
    c->Close();
    return out;
  }

  PostgresServer server_;
  std::string file_;
  Text cs_;
};

// A batch whose first statement changes no row and whose later one fails raises that
// failure, and the unit it ran in writes nothing. (PostgreSQL's driver reports a batch's
// failure when the batch runs; SQL Server's reports it with the failing statement's
// result, which the adapter reaches by reading every result.)
TEST_P(OdbcServer, AFailureAfterANoRowUpdateRaisesAndTheUnitWritesNothing) {
  if (!Batches()) GTEST_SKIP() << "the SQLite ODBC driver takes one statement per call";
  auto c = Open(cs_);
  EXPECT_THROW(c->Open(u"UPDATE person SET note = 'x' WHERE id = -1;\r\n"
                       u"INSERT INTO person (id, name) VALUES (1, 'Twice')"),
               Error);
  EXPECT_THROW(c->Open(u"UPDATE person SET note = 'x' WHERE id = -1; SELECT 1 / 0"), Error);
  // After rows, too.
  EXPECT_THROW(c->Open(u"SELECT 1 AS a; SELECT 1 / 0"), Error);
  c->Close();
  ThreadSettings::Current().ConnectionString = cs_;
  EXPECT_THROW(AsOneUnit([] {
                 ExecuteSql(u"INSERT INTO person (id, name) VALUES (2, 'Bea')");
                 ExecuteSql(
                     u"UPDATE person SET note = 'x' WHERE id = -1\r\n;"
                     u"INSERT INTO person (id, name) VALUES (1, 'Twice')");
               }),
               Error);
  EXPECT_EQ(Names(), "Ann ");
}

TEST_P(OdbcServer, ResultSetsAfterStatementsWithoutRows) {
  auto c = Open(cs_);
  EXPECT_TRUE(c->Open(u"UPDATE person SET note = 'y' WHERE id = 1")->Eof());
  if (Batches()) {
    // The driver reports SQL_NO_DATA for an UPDATE that changed nothing; the rows come after.
    auto rows = c->Open(
        u"UPDATE person SET note = 'z' WHERE id = -1;\r\n"
        u"SELECT name FROM person WHERE id = 1");
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Field(0).ToText(), u"Ann");
    // Several row sets: the first is the one given, the others still run.
    rows = c->Open(u"SELECT 1 AS a; UPDATE person SET note = 'w' WHERE id = 1; SELECT 2 AS b");
    EXPECT_EQ(rows->FieldName(0), u"a");
    EXPECT_EQ(rows->Field(0).ToLong(), 1);
    EXPECT_EQ(c->Open(u"SELECT note FROM person")->Field(0).ToText(), u"w");
  }
  c->Close();
}

TEST_P(OdbcServer, TransactionsCommitAndRollBack) {
  auto c = Open(cs_);
  c->Begin();
  c->Open(u"INSERT INTO person (id, name) VALUES (3, 'Rolled')");
  c->Rollback();
  c->Begin();
  c->Open(u"INSERT INTO person (id, name) VALUES (4, 'Kept')");
  c->Commit();
  c->Begin();
  c->Open(u"INSERT INTO person (id, name) VALUES (5, 'Closed')");
  c->Close();  // back to the pool: rolled back
  EXPECT_EQ(Names(), "Ann Kept ");
  ThreadSettings::Current().ConnectionString = cs_;
  AsOneUnit([] { ExecuteSql(u"INSERT INTO person (id, name) VALUES (6, 'Unit')"); });
  EXPECT_THROW(AsOneUnit([] {
                 ExecuteSql(u"INSERT INTO person (id, name) VALUES (7, 'Undone')");
                 ExecuteSql(u"INSERT INTO person (id, name) VALUES (7, 'Twice')");
               }),
               Error);
  EXPECT_EQ(Names(), "Ann Kept Unit ");
}

// Values in and out: NULL, a long text, non-Latin text, an 18-digit number, dates in the
// form that every SQL Server language reads alike.
TEST_P(OdbcServer, ValuesKeepTheirTypesAndContent) {
  auto c = Open(cs_);
  const Text longText(9000, u'x');
  // The SQLite ODBC driver narrows SQL text to Latin-1 (in the C locale): it gets that much.
  const Text foreign = GetParam() == Backend::Postgres
                           ? u"\u0416\u0443\u043a \u6f22\u5b57 \U0001F600 Zo\u00eb"
                           : u"Zo\u00eb \u00c5land";
  // SQLite keeps a date as the text it was given, and its driver reads only yyyy-mm-dd.
  const Text born = GetParam() == Backend::Postgres ? u"20261224" : u"2026-12-24";
  c->Open(u"INSERT INTO person (id, name, born, seen, score, big, note) VALUES (8, '" + foreign +
          u"', '" + born + u"', '2026-12-24T10:30:05', 1.5, 123456789012345678, '" + longText +
          u"')");
  auto rows = c->Open(
      u"SELECT name, born, seen, score, big, note, CAST(big AS varchar(20)) AS bigtext, "
      u"CAST(7 AS numeric(38,0)) AS ident FROM person WHERE id = 8");
  EXPECT_EQ(rows->Field(u"name").ToText(), foreign);
  EXPECT_EQ(rows->Field(u"born").ToDate(), DateSerial(2026, 12, 24));
  EXPECT_DOUBLE_EQ(rows->Field(u"seen").ToDate(),
                   DateSerial(2026, 12, 24) + (10 * 3600 + 30 * 60 + 5) / 86400.0);
  EXPECT_DOUBLE_EQ(rows->Field(u"score").ToDouble(), 1.5);
  EXPECT_EQ(rows->Field(u"bigtext").ToText(), u"123456789012345678");
  EXPECT_EQ(rows->Field(u"note").ToText(), longText);
  // A whole-number decimal (what SCOPE_IDENTITY() gives) is the integer the embedded engine
  // gives; an 18-digit one is its digits as text there too (a Double would show 15).
  const Variant ident = rows->Field(u"ident");
  EXPECT_EQ(ident.type(), VarType::Long);
  EXPECT_EQ(ident.ToLong(), 7);
  EXPECT_EQ(rows->Field(u"big").type(), VarType::String);
  EXPECT_EQ(rows->Field(u"big").ToText(), u"123456789012345678");
  if (GetParam() == Backend::Postgres) {
    // The site's short date order (dd/mm/yyyy by default) is the connection's, whatever the
    // server's own default (PostgreSQL's is month first).
    EXPECT_EQ(c->Open(u"SELECT CAST('04/03/2026' AS date)")->Field(0).ToDate(),
              DateSerial(2026, 3, 4));
  }
  auto nulls = c->Open(u"SELECT born, score, note FROM person WHERE id = 1");
  EXPECT_TRUE(nulls->Field(0).IsNull());
  EXPECT_TRUE(nulls->Field(1).IsNull());
  EXPECT_TRUE(nulls->Field(2).IsNull());
  c->Close();
}

// Procedure parameters land by name whatever the caller's order; a text is sent whole, or
// refused with 8152 when it is longer than the declared parameter, as the embedded engine
// refuses it.
TEST_P(OdbcServer, ProcedureParametersBindByName) {
  if (GetParam() != Backend::Postgres) GTEST_SKIP() << "the SQLite ODBC driver has no procedures";
  auto c = Open(cs_);
  c->Open(
      u"CREATE FUNCTION usp_echo(p_ref integer, p_name varchar(10), p_note text, p_flag "
      u"boolean) RETURNS TABLE (ref integer, name varchar, note text, flag boolean) AS "
      u"$$ SELECT p_ref, p_name, p_note, p_flag $$ LANGUAGE sql");
  const Text longNote(5000, u'\u00e9');
  std::vector<Parameter> ps = {
      {u"@p_flag", db::ParamType::Boolean, ParamDirection::Input, Variant(true)},
      {u"@p_note", db::ParamType::Text, ParamDirection::Input, Variant(longNote)},
      {u"p_NAME", db::ParamType::Text, ParamDirection::Input, Variant(Text(u"\u0416\u0443\u043a"))},
      {u"@p_ref", db::ParamType::Integer, ParamDirection::Input, Variant(std::int32_t{42})},
  };
  auto rows = c->Call(u"usp_echo", ps);
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Field(u"ref").ToLong(), 42);
  EXPECT_EQ(rows->Field(u"name").ToText(), u"\u0416\u0443\u043a");
  EXPECT_EQ(rows->Field(u"note").ToText(), longNote);
  // Longer than the declared varchar (the catalogue's size for a sized text parameter).
  ps[2].value = Variant(Text(300, u'n'));
  try {
    c->Call(u"usp_echo", ps);
    ADD_FAILURE() << "a text longer than its parameter went through";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 8152) << ToUtf8(e.description);
  }
  // NULL for any type.
  for (auto& p : ps) p.value = Variant::Null();
  rows = c->Call(u"usp_echo", ps);
  EXPECT_TRUE(rows->Field(u"ref").IsNull());
  EXPECT_TRUE(rows->Field(u"name").IsNull());
  EXPECT_TRUE(rows->Field(u"note").IsNull());
  c->Close();
}

// A connection the server dropped fails its statement, and the pool's next connection for
// the same string works.
TEST_P(OdbcServer, ALostConnectionFailsAndTheNextOneWorks) {
  if (GetParam() != Backend::Postgres) GTEST_SKIP() << "an embedded file cannot go away";
  auto c = Open(cs_);
  EXPECT_THROW(c->Open(u"SELECT pg_terminate_backend(pg_backend_pid())"), Error);
  c->Close();
  auto again = Open(cs_);
  EXPECT_EQ(again->Open(u"SELECT name FROM person")->Field(0).ToText(), u"Ann");
  again->Close();
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcServer,
                         ::testing::Values(Backend::Postgres, Backend::SqliteOdbc),
                         [](const auto& p) {
                           return p.param == Backend::Postgres ? "PostgreSQL" : "SQLiteOdbc";
                         });

}  // namespace
}  // namespace vexlan256::db
