// BuildEmailText of a body with 10 markers, and the duplicate search with 1, 4 and 8
// columns, each against the same statements run through sqlite3 on one open
// connection in the same run. Counters: statements per call.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "platform/db/sqlite/collation_sqlite.hpp"
#include "vexlan256/dedupe.hpp"
#include "vexlan256/mailmerge.hpp"
#include "vexlan256/settings.hpp"

namespace {

using vexlan256::FromUtf8;
using vexlan256::Text;

constexpr int kMarkers = 10;
constexpr int kGroup = 20;
constexpr int kEmailRef = 1;  // Margaret Hollis, member 1

// Marker i's statement in the SQL Server dialect, with [/MEM] for the member number.
std::string MarkerSql(int i) {
  static const char* const columns[] = {"account_name", "receipt_location", "invoice_location",
                                        "individual_ref", "member_ref"};
  return "SELECT " + std::string(columns[i % 5]) + " FROM member WHERE member_ref = [/MEM] AND " +
         std::to_string(i) + " = " + std::to_string(i);
}

struct Database {
  std::string path = "/tmp/vexlan256-mailmerge-bench-" + std::to_string(::getpid()) + ".db";
  Text cs;
  Database() {
    Remove();
    vexlan256::db::CreateDatabase(path, true);
    cs = u"Driver=SQLite;Database=" + FromUtf8(path);
    auto c = vexlan256::db::Open(cs);
    for (int i = 0; i < kMarkers; ++i) {
      std::string sql = MarkerSql(i);
      std::string quoted;
      for (char ch : sql) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      c->Open(FromUtf8(
          "INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) "
          "VALUES ('[M" +
          std::to_string(i) + "]', 'Marker " + std::to_string(i) + "', '" + quoted + "')"));
      c->Open(FromUtf8(
          "INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) "
          "SELECT max(web_mailmerge_ref), " +
          std::to_string(kGroup) + " FROM web_mailmerge"));
    }
    c->Close();
  }
  ~Database() {
    vexlan256::db::ClearPool();
    Remove();
  }
  void Remove() {
    for (const char* s : {"", "-wal", "-shm"}) std::remove((path + s).c_str());
  }
};

Database& Db() {
  static Database db;
  return db;
}

std::string Body() {
  std::string body = "Dear member,";
  for (int i = 0; i < kMarkers; ++i)
    body += " field " + std::to_string(i) + ": [M" + std::to_string(i) + "];";
  return body;
}

// ---- BuildEmailText ----

void BM_BuildEmailText(benchmark::State& state) {
  vexlan256::ThreadSettings::Current().ConnectionString = Db().cs;
  vexlan256::MailMerge m;
  const Text body = FromUtf8(Body());
  // The statement list is loaded once; later calls run the recipient and member
  // lookups and one statement per marker.
  m.BuildEmailText({.emailBody = body, .emailRef = kEmailRef, .group = kGroup});
  m.clearSqlMergeObj = false;
  const auto before = vexlan256::db::StatementCount();
  Text result;
  for (auto _ : state) {
    result = m.BuildEmailText({.emailBody = body, .emailRef = kEmailRef, .group = kGroup});
    benchmark::DoNotOptimize(result);
  }
  if (result.find(u"[M") != Text::npos || result.empty()) state.SkipWithError("not merged");
  state.counters["statements"] =
      benchmark::Counter(static_cast<double>(vexlan256::db::StatementCount() - before) /
                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildEmailText);

// The same lookups as plain sqlite3 calls: each statement prepared, stepped once and
// finalized, the markers replaced in a byte string.
std::string FirstText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  std::string v;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    if (t) v = reinterpret_cast<const char*>(t);
  }
  sqlite3_finalize(st);
  return v;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

void BM_BuildEmailTextSqlite3(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(db);
  std::vector<std::pair<std::string, std::string>> markers;
  for (int i = 0; i < kMarkers; ++i)
    markers.emplace_back("[M" + std::to_string(i) + "]", MarkerSql(i));
  const std::string source = Body();
  std::string body;
  for (auto _ : state) {
    body = source;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       ("SELECT ifnull(individual_ref,0), ifnull(organisation_ref,0) FROM email "
                        "WHERE email_ref= " +
                        std::to_string(kEmailRef))
                           .c_str(),
                       -1, &st, nullptr);
    int individual = 0;
    if (sqlite3_step(st) == SQLITE_ROW) individual = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    const std::string member = FirstText(
        db, "SELECT member_ref FROM member WHERE individual_ref = " + std::to_string(individual));
    for (auto& [marker, sql] : markers) {
      if (body.find(marker) == std::string::npos) continue;
      std::string s = sql;
      ReplaceAll(s, "[/MEM]", member);
      ReplaceAll(body, marker, FirstText(db, s));
    }
    benchmark::DoNotOptimize(body);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_BuildEmailTextSqlite3);

// The limit, for the record: every statement prepared once with the member number as a
// bound parameter, stepped and reset per call.
void BM_BuildEmailTextSqlite3Prepared(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(db);
  auto prepare = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    return st;
  };
  sqlite3_stmt* recipient = prepare(
      "SELECT ifnull(individual_ref,0), ifnull(organisation_ref,0) FROM email WHERE email_ref= ?");
  sqlite3_stmt* member = prepare("SELECT member_ref FROM member WHERE individual_ref = ?");
  std::vector<std::pair<std::string, sqlite3_stmt*>> markers;
  for (int i = 0; i < kMarkers; ++i) {
    std::string sql = MarkerSql(i);
    ReplaceAll(sql, "[/MEM]", "?");
    markers.emplace_back("[M" + std::to_string(i) + "]", prepare(sql));
  }
  const std::string source = Body();
  std::string body;
  for (auto _ : state) {
    body = source;
    sqlite3_bind_int(recipient, 1, kEmailRef);
    int individual = 0;
    if (sqlite3_step(recipient) == SQLITE_ROW) individual = sqlite3_column_int(recipient, 0);
    sqlite3_reset(recipient);
    sqlite3_bind_int(member, 1, individual);
    int memberRef = 0;
    if (sqlite3_step(member) == SQLITE_ROW) memberRef = sqlite3_column_int(member, 0);
    sqlite3_reset(member);
    for (auto& [marker, st] : markers) {
      if (body.find(marker) == std::string::npos) continue;
      sqlite3_bind_int(st, 1, memberRef);
      std::string v;
      if (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        if (t) v = reinterpret_cast<const char*>(t);
      }
      sqlite3_reset(st);
      ReplaceAll(body, marker, v);
    }
    benchmark::DoNotOptimize(body);
  }
  for (auto& m : markers) sqlite3_finalize(m.second);
  sqlite3_finalize(member);
  sqlite3_finalize(recipient);
  sqlite3_close(db);
}
BENCHMARK(BM_BuildEmailTextSqlite3Prepared);

// ---- Duplicate search ----

const std::vector<std::pair<std::string, std::string>>& SearchColumns() {
  static const std::vector<std::pair<std::string, std::string>> columns = {
      {"individual.surname", "Hollis"},
      {"location.postcode", "LS1 4AB"},
      {"individual.forenames", "Margaret Anne"},
      {"location.town", "Leeds"},
      {"individual.title", "Mrs"},
      {"location.county", "West Yorkshire"},
      {"individual.initials", "M A"},
      {"location.address1", "12 High St"},
  };
  return columns;
}

vexlan256::dedupe MakeSearch(std::size_t n) {
  vexlan256::dedupe d;
  d.DNSConnectionString = Db().cs;
  for (std::size_t i = 0; i < n; ++i) {
    Text key = FromUtf8(SearchColumns()[i].first), value = FromUtf8(SearchColumns()[i].second);
    d.addColumns(key, value);
  }
  return d;
}

void BM_DedupeSearch(benchmark::State& state) {
  vexlan256::dedupe d = MakeSearch(static_cast<std::size_t>(state.range(0)));
  const auto before = vexlan256::db::StatementCount();
  Text answer;
  for (auto _ : state) {
    answer = d.search();
    benchmark::DoNotOptimize(answer);
  }
  if (answer != u"1") state.SkipWithError("not the one member");
  state.counters["statements"] =
      benchmark::Counter(static_cast<double>(vexlan256::db::StatementCount() - before) /
                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DedupeSearch)->Arg(1)->Arg(4)->Arg(8);

// The same statements through sqlite3: a type lookup per column, then the search.
void BM_DedupeSearchSqlite3(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::string search = vexlan256::ToUtf8(MakeSearch(n).SearchSQL());
  std::vector<std::string> lookups;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& key = SearchColumns()[i].first;
    const std::size_t dot = key.find('.');
    lookups.push_back("SELECT data_type FROM vx_information_schema_columns WHERE table_name = '" +
                      key.substr(0, dot) + "' AND column_name = '" + key.substr(dot + 1) + "'");
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(db);
  std::string answer;
  for (auto _ : state) {
    for (const std::string& l : lookups) benchmark::DoNotOptimize(FirstText(db, l));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, search.c_str(), -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      if (++rows == 1) answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (rows != 1) answer = rows == 0 ? "0" : "-1";
    benchmark::DoNotOptimize(answer);
  }
  sqlite3_close(db);
  if (answer != "1") state.SkipWithError("not the one member");
}
BENCHMARK(BM_DedupeSearchSqlite3)->Arg(1)->Arg(4)->Arg(8);

// The search statement alone through sqlite3, for the record.
void BM_DedupeStatementOnlySqlite3(benchmark::State& state) {
  const std::string search =
      vexlan256::ToUtf8(MakeSearch(static_cast<std::size_t>(state.range(0))).SearchSQL());
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(db);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, search.c_str(), -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_DedupeStatementOnlySqlite3)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
