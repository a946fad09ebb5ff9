// LookupValue of a one-row query on the embedded engine, against the same query through
// sqlite3 with one prepared statement on one open connection (the limit), with and
// without the connection pool.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data_access/data_access.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sqlite/collation_sqlite.hpp"
#include "vexlan256/settings.hpp"

namespace {

const char* kQuery = "SELECT setting FROM web_config WHERE global_config = 'globalNewUpdate'";

struct Database {
  std::string path = "/tmp/vexlan256-bench-" + std::to_string(::getpid()) + ".db";
  Database() {
    for (const char* s : {"", "-wal", "-shm"}) std::remove((path + s).c_str());
    vexlan256::db::CreateDatabase(path, true);
  }
  ~Database() {
    vexlan256::db::ClearPool();
    for (const char* s : {"", "-wal", "-shm"}) std::remove((path + s).c_str());
  }
};

Database& Db() {
  static Database db;
  return db;
}

void BM_Sqlite3Prepared(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_step(st);
    std::string v(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    benchmark::DoNotOptimize(v);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_Sqlite3Prepared);

void LookupValueRun(benchmark::State& state, bool pooling) {
  using namespace vexlan256;
  ThreadSettings::Current().ConnectionString = u"Driver=SQLite;Database=" + FromUtf8(Db().path);
  db::SetPooling(pooling);
  const Text sql = FromUtf8(kQuery);
  for (auto _ : state) {
    Variant v = LookupValue(sql);
    benchmark::DoNotOptimize(v);
  }
  db::SetPooling(true);
}

void BM_LookupValuePooled(benchmark::State& state) { LookupValueRun(state, true); }
void BM_LookupValueUnpooled(benchmark::State& state) { LookupValueRun(state, false); }
BENCHMARK(BM_LookupValuePooled);
BENCHMARK(BM_LookupValueUnpooled);

}  // namespace

BENCHMARK_MAIN();
