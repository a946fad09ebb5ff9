// The embedded engine's own costs: a LookupValue on a new connection against raw sqlite3
// opening, preparing, stepping and closing the same query, writing a row with date
// columns through the engine against the same insert through raw sqlite3, and SQL
// Server's arithmetic over many rows against SQLite's own operators.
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

// A site has other connections open (other threads, other processes), so the last close
// does not checkpoint and remove the write-ahead log each time; one held open here
// stands for them.
struct Database {
  std::string path = "/tmp/vexlan256-sqlite-bench-" + std::to_string(::getpid()) + ".db";
  sqlite3* other = nullptr;
  Database() {
    for (const char* s : {"", "-wal", "-shm"}) std::remove((path + s).c_str());
    vexlan256::db::CreateDatabase(path, true);
    sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
    vexlan256::db::sqlite::RegisterCollation(other);
    sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  ~Database() {
    // The thread's pool is gone by now (thread-local objects go before static ones); the
    // benchmarks that use it empty it themselves.
    sqlite3_close(other);
    for (const char* s : {"", "-wal", "-shm"}) std::remove((path + s).c_str());
  }
};

Database& Db() {
  static Database db;
  return db;
}

void BM_Sqlite3OpenQueryClose(benchmark::State& state) {
  const std::string& path = Db().path;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    vexlan256::db::sqlite::RegisterCollation(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    sqlite3_step(st);
    std::string v(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    benchmark::DoNotOptimize(v);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_Sqlite3OpenQueryClose);

void BM_LookupValueNewConnection(benchmark::State& state) {
  using namespace vexlan256;
  ThreadSettings::Current().ConnectionString = u"Driver=SQLite;Database=" + FromUtf8(Db().path);
  db::SetPooling(false);
  const Text sql = FromUtf8(kQuery);
  for (auto _ : state) {
    Variant v = LookupValue(sql);
    benchmark::DoNotOptimize(v);
  }
  db::SetPooling(true);
}
BENCHMARK(BM_LookupValueNewConnection);

// One telephone row with both date columns set, in one transaction per batch of rows so
// that the disk's sync does not hide the engine's own cost.
constexpr int kRowsPerBatch = 1000;

void BM_Sqlite3InsertDatedRow(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO telephone (individual_ref, type, number, valid_from, valid_to) "
                     "VALUES (1, 1, '496 0000', '2026-12-24 10:30:00.000', '2027-12-24 "
                     "00:00:00.000')",
                     -1, &st, nullptr);
  if (!st) state.SkipWithError(sqlite3_errmsg(db));  // a file only the engine can write
  for (auto _ : state) {
    if (!st) break;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRowsPerBatch; ++i) {
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_Sqlite3InsertDatedRow);

void BM_EngineInsertDatedRow(benchmark::State& state) {
  using namespace vexlan256;
  auto c = db::Open(u"Driver=SQLite;Database=" + FromUtf8(Db().path));
  const Text sql =
      u"INSERT INTO telephone (individual_ref, type, number, valid_from, valid_to) VALUES (1, 1, "
      u"'496 0000', '24/12/2026 10:30', '24 Dec 2027')";
  for (auto _ : state) {
    c->Open(u"BEGIN TRANSACTION");
    for (int i = 0; i < kRowsPerBatch; ++i) c->Open(sql);
    c->Open(u"COMMIT");
  }
  c->Close();
  db::ClearPool();
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_EngineInsertDatedRow);

// A statement with an IN list of N numbers, a new one each call (different numbers,
// and every other call a list one longer, so that neither a batch's text nor its form
// without literals was seen before): the engine's reading, translating and binding
// must take time in proportion to the statement's length.
void BM_EngineInList(benchmark::State& state) {
  vexlan256::ThreadSettings::Current().ConnectionString =
      vexlan256::FromUtf8("Driver=SQLite;Database=" + Db().path);
  const long n = state.range(0);
  long call = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++call;
    std::string sql = "SELECT count(*) FROM location WHERE location_ref IN (";
    const long items = n + (call % 2);
    for (long i = 0; i < items; ++i) sql += (i ? ", " : "") + std::to_string(call * 7 + i);
    sql += ") AND town <> 'x" + std::to_string(call) + "'";
    const vexlan256::Text text = vexlan256::FromUtf8(sql);
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexlan256::LookupValue(text));
  }
  state.SetItemsProcessed(state.iterations() * n);
  vexlan256::db::ClearPool();
}
BENCHMARK(BM_EngineInList)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Arithmetic on every row of a 10,000-row table: the engine's operators (int overflow,
// texts, dates, bigint) against SQLite's own on the same statement.
constexpr int kArithmeticRows = 10000;
const char* kArithmetic = "SELECT sum(n * 3 - n / 2 + 1 - (n % 7)) FROM arith";

void MakeArithmeticTable() {
  static const bool made = [] {
    const std::string sql =
        "DROP TABLE IF EXISTS arith; CREATE TABLE arith (n INTEGER); WITH RECURSIVE k(i) AS "
        "(SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
        std::to_string(kArithmeticRows) + ") INSERT INTO arith SELECT i FROM k";
    sqlite3_exec(Db().other, sql.c_str(), nullptr, nullptr, nullptr);
    return true;
  }();
  (void)made;
}

void BM_Sqlite3Arithmetic(benchmark::State& state) {
  MakeArithmeticTable();
  sqlite3* db = nullptr;
  sqlite3_open_v2(Db().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kArithmetic, -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kArithmeticRows);
}
BENCHMARK(BM_Sqlite3Arithmetic);

void BM_EngineArithmetic(benchmark::State& state) {
  using namespace vexlan256;
  MakeArithmeticTable();
  auto c = db::Open(u"Driver=SQLite;Database=" + FromUtf8(Db().path));
  const Text sql = FromUtf8(kArithmetic);
  for (auto _ : state) {
    auto rows = c->Open(sql);
    benchmark::DoNotOptimize(rows->Field(0));
  }
  c->Close();
  db::ClearPool();
  state.SetItemsProcessed(state.iterations() * kArithmeticRows);
}
BENCHMARK(BM_EngineArithmetic);

}  // namespace

BENCHMARK_MAIN();
