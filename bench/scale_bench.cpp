// The library's calls and the sample site's pages on a database of 1,000 and one of
// 100,000 members (bench/make_members_db.py, made on first use under build/.../bench-data):
// each call at 100,000 must stay within 2x of the same call at 1,000, which only indexes
// and pages read in SQL give. The pages are asked of `vexlan256 serve` over one keep-alive
// connection on loopback.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "data_access/data_access.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sqlite/collation_sqlite.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/dedupe.hpp"
#include "vexlan256/report.hpp"
#include "vexlan256/settings.hpp"

extern char** environ;

namespace {

using namespace vexlan256;

struct Members {
  std::string path;
  Text cs;
  std::int32_t person = 0, link = 0;  // a member in the middle, and their home address link

  explicit Members(long count) {
    const std::filesystem::path dir = std::filesystem::path(VEXLAN256_BENCH_DATA);
    std::filesystem::create_directories(dir);
    path = (dir / ("members-" + std::to_string(count) + ".db")).string();
    if (!std::filesystem::exists(path)) {
      const std::string make = "python3 " VEXLAN256_SOURCE_DIR "/bench/make_members_db.py " +
                               std::string(VEXLAN256_CMD) + " " + path + " " +
                               std::to_string(count);
      if (std::system((make + " >/dev/null").c_str()) != 0) std::abort();
    }
    cs = u"Driver=SQLite;Database=" + FromUtf8(path);
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    vexlan256::db::sqlite::RegisterCollation(h);
    sqlite3_stmt* st = nullptr;
    const std::string middle =
        "SELECT i.individual_ref, l.ind_loc_ref FROM individual i JOIN individual_loc l ON "
        "l.individual_ref = i.individual_ref AND l.main_location = 'Y' WHERE i.individual_ref = "
        "3 + " +
        std::to_string(count / 2);
    sqlite3_prepare_v2(h, middle.c_str(), -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
      person = sqlite3_column_int(st, 0);
      link = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
  }
  void Use() const {
    ThreadSettings& s = ThreadSettings::Current();
    s.ConnectionString = cs;
    s.SysDebug = false;
    s.TextID = 1;
    s.WebConfigDictionary.reset();
    s.ShowTextDictionary.reset();
  }
};

const Members& Db(long count) {
  static std::map<long, std::unique_ptr<Members>> dbs;
  auto& m = dbs[count];
  if (!m) m = std::make_unique<Members>(count);
  return *m;
}

// The main-address count of a member, as AmmendLocation asks it.
void BM_ScaleLookupValue(benchmark::State& state) {
  const Members& m = Db(state.range(0));
  m.Use();
  const Text sql =
      u"SELECT count(*) FROM individual_loc WHERE main_location = 'Y' AND individual_ref = " +
      FromUtf8(std::to_string(m.person));
  Variant v;
  for (auto _ : state) benchmark::DoNotOptimize(v = LookupValue(sql));
  if (v.ToText() != u"1") state.SkipWithError("not one main address");
}
BENCHMARK(BM_ScaleLookupValue)->Arg(1000)->Arg(100000);

// A change of a member's home address, made in place (the sample's policy for homes).
void BM_ScaleAmendLocation(benchmark::State& state) {
  const Members& m = Db(state.range(0));
  m.Use();
  address a;
  auto amend = [&](const char16_t* postcode) {
    AmmendLocationArgs f{.sfEntityType = u"INDIVIDUAL",
                         .sfSysRef = m.person,
                         .sfEntLocRef = m.link,
                         .sfAddress1 = u"7 Bench Road",
                         .sfTown = u"Leeds",
                         .sfPostcode = postcode,
                         .sfMain = u"Y",
                         .sfType = 6};
    return a.AmmendLocation(f);
  };
  amend(u"LS2 0AA");  // every timed call changes the postcode, the first one too
  bool odd = false;
  std::int32_t result = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(result = amend((odd = !odd) ? u"LS2 9ZZ" : u"LS2 1AA"));
  if (result != m.link) state.SkipWithError("not changed in place");
}
BENCHMARK(BM_ScaleAmendLocation)->Arg(1000)->Arg(100000);

// A four-column duplicate search that finds the sample's Mrs Hollis.
void BM_ScaleDedupe(benchmark::State& state) {
  const Members& m = Db(state.range(0));
  m.Use();
  dedupe d;
  d.DNSConnectionString = m.cs;
  for (auto [k, v] : {std::pair{u"individual.surname", u"Hollis"},
                      {u"location.postcode", u"LS1 4AB"},
                      {u"individual.forenames", u"Margaret Anne"},
                      {u"location.town", u"Leeds"}}) {
    Text key = k, value = v;
    d.addColumns(key, value);
  }
  Text answer;
  for (auto _ : state) benchmark::DoNotOptimize(answer = d.search());
  if (answer != u"1") state.SkipWithError("not the one member");
}
BENCHMARK(BM_ScaleDedupe)->Arg(1000)->Arg(100000);

// The sample's report with its page instances; the saved parameters of other reports
// (as many as members) must not be read.
void BM_ScaleLoadReport(benchmark::State& state) {
  const Members& m = Db(state.range(0));
  m.Use();
  for (auto _ : state) {
    Report r;
    r.LoadReport({.theReportRef = 1, .theUserContext = u"admin"});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScaleLoadReport)->Arg(1000)->Arg(100000);

// `vexlan256 serve` on a free loopback port, stopped at the end.
class Server {
 public:
  explicit Server(const std::string& db) {
    for (int attempt = 0; attempt < 5 && pid_ == 0; ++attempt) {
      port_ = FreePort();
      const std::string p = std::to_string(port_);
      const char* argv[] = {VEXLAN256_CMD, "serve",   "--db", db.c_str(),
                            "--port",      p.c_str(), nullptr};
      // The server's own output stays off the benchmark's (which may be JSON).
      posix_spawn_file_actions_t quiet;
      posix_spawn_file_actions_init(&quiet);
      posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      const int spawned =
          posix_spawn(&pid, VEXLAN256_CMD, &quiet, nullptr, const_cast<char**>(argv), environ);
      posix_spawn_file_actions_destroy(&quiet);
      if (spawned != 0) return;
      httplib::Client c("127.0.0.1", port_);
      for (int i = 0; i < 100; ++i) {
        if (c.Get("/favicon.ico")) {
          pid_ = pid;
          break;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) break;  // the port was taken meanwhile
        ::usleep(50000);
      }
      if (pid_ == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    }
  }
  // A port of 127.0.0.1 that no one listens on just now.
  static int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
  }
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

void Page(benchmark::State& state, const std::string& target) {
  const Members& m = Db(state.range(0));
  Server server(m.path);
  if (!server.ok()) return state.SkipWithError("the server did not start");
  httplib::Client c("127.0.0.1", server.port());
  c.set_keep_alive(true);
  std::string path = target;
  if (path.find("{person}") != std::string::npos)
    path.replace(path.find("{person}"), 8, std::to_string(m.person));
  for (auto _ : state) {
    auto r = c.Get(path);
    if (!r || r->status != 200) return state.SkipWithError("the page did not answer");
    benchmark::DoNotOptimize(r->body);
  }
}

void BM_ScalePersonPage(benchmark::State& state) { Page(state, "/person?person={person}"); }
BENCHMARK(BM_ScalePersonPage)->Arg(1000)->Arg(100000)->UseRealTime();

void BM_ScaleIndexPage(benchmark::State& state) { Page(state, "/"); }
BENCHMARK(BM_ScaleIndexPage)->Arg(1000)->Arg(100000)->UseRealTime();

void BM_ScaleAddressPage(benchmark::State& state) { Page(state, "/address?person={person}"); }
BENCHMARK(BM_ScaleAddressPage)->Arg(1000)->Arg(100000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  db::ClearPool();
  return 0;
}
