// Report classes on the embedded engine: the render URL of page instances of 10, 100 and
// 1000 parameters (time per parameter must not grow), and LoadReport of a report with 20
// page instances of 10 saved parameters against the same queries through sqlite3 prepared
// statements on one open connection (the limit). The procedure calls of a load are counted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "platform/db/sqlite/collation_sqlite.hpp"
#include "reports/procedures.hpp"
#include "vexlan256/report.hpp"
#include "vexlan256/settings.hpp"

namespace {

using namespace vexlan256;

struct Database {
  std::string path;
  Text cs;
  explicit Database(const std::string& name = "render")
      : path("/tmp/vexlan256-reports-bench-" + name + "-" + std::to_string(::getpid()) + ".db") {
    Remove();
    db::CreateDatabase(path, false);
    cs = u"Driver=SQLite;Database=" + FromUtf8(path);
  }
  // The thread's pooled connections are dropped at the end of main: by the time static
  // objects are destroyed, the main thread's pool is gone.
  ~Database() { Remove(); }
  void Remove() {
    for (const char* s : {"", "-wal", "-shm"}) std::remove((path + s).c_str());
  }
  void Exec(const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    vexlan256::db::sqlite::RegisterCollation(h);
    sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(h);
  }
  // A report with `params` definitions (every fourth a date) and `pages` page instances,
  // each with a saved value for every definition. Returns the report's number.
  int AddReport(int params, int pages) {
    static int reports = 0, definitions = 0, instances = 0, values = 0;
    const int report = ++reports;
    auto n = [](int i) { return std::to_string(i); };
    std::string sql = "BEGIN;";
    sql +=
        "INSERT INTO report (report_ref, report_name, report_file_name_old, "
        "report_file_name_new, report_status, asp_file_name_new, context_user) VALUES (" +
        n(report) + ", 'Bench', 'a.rpt', 'b.rpt', 1, 'render.asp', 'bench');";
    const int firstDef = definitions + 1;
    for (int d = 0; d < params; ++d)
      sql +=
          "INSERT INTO report_parameter_definition (report_parameter_definition_ref, "
          "report_ref, parameter_pass_name, parameter_name, parameter_default_value, "
          "parameter_value_type, parameter_order, parameter_prompt) VALUES (" +
          n(++definitions) + ", " + n(report) + ", 'p" + n(d) + "', 'Param " + n(d) +
          "', 'default', " + (d % 4 == 3 ? "6" : "3") + ", " + n(d) + ", 'Prompt');";
    for (int p = 0; p < pages; ++p) {
      const int page = ++instances;
      sql +=
          "INSERT INTO report_page_instance (report_page_instance_ref, report_ref, page_name, "
          "page_report_ref, page_report_status, context_user) VALUES (" +
          n(page) + ", " + n(report) + ", 'Page', " + n(p + 1) + ", 1, 'bench');";
      for (int d = 0; d < params; ++d) {
        const int ref = ++values;
        const std::string value = d % 4 == 3 ? n(1 + d % 28) + "/0" + n(1 + d % 9) + "/2026"
                                             : "Value " + n(d) + " for O''Neill";
        sql +=
            "INSERT INTO report_parameter (report_parameter_ref, parameter_name, "
            "parameter_value, parameter_prompt, parameter_user_defined, parameter_value_type, "
            "parameter_context_ref, parameter_public) VALUES (" +
            n(ref) + ", 'Param', '" + value + "', 'Prompt', 0, " + (d % 4 == 3 ? "6" : "3") +
            ", 'bench', 1);";
        sql +=
            "INSERT INTO report_page_instance_parameter (report_page_instance_ref, "
            "report_parameter_definition_ref, report_parameter_ref, user_context) VALUES (" +
            n(page) + ", " + n(firstDef + d) + ", " + n(ref) + ", 'bench');";
      }
    }
    sql += "COMMIT;";
    Exec(sql);
    return report;
  }
};

// The render URL's reports, and the loaded report alone in a database of its own, so
// that neither side of the load pair scans the other benchmarks' rows.
Database& Db() {
  static Database db;
  return db;
}
Database& LoadDb() {
  static Database db("load");
  return db;
}

void UseDb(Database& d) { ThreadSettings::Current().ConnectionString = d.cs; }

void BM_RenderUrl(benchmark::State& state) {
  UseDb(Db());
  const int n = static_cast<int>(state.range(0));
  const int report = Db().AddReport(n, 1);
  Report r;
  r.LoadReport({.theReportRef = static_cast<std::int16_t>(report)});
  Variant first(std::int32_t{1});
  const std::int32_t page = r.PageInstanceItem(first)->ReportPageInstanceRef();
  r.SetupReportToRender(
      {.theReportRef = static_cast<std::int16_t>(report), .theReportPageRef = page});
  if (r.CurrentPageInstance()->ParameterSet()->ParameterCount() != n)
    state.SkipWithError("parameters missing");
  Text url;
  for (auto _ : state) {
    url = r.ReportRenderURL({.theGlobalHashKey = u"bench key"});
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["url_bytes"] = static_cast<double>(url.size());
}
BENCHMARK(BM_RenderUrl)->Arg(10)->Arg(100)->Arg(1000);

constexpr int kPages = 20;
constexpr int kParams = 10;

int LoadReportRef() {
  static const int report = LoadDb().AddReport(kParams, kPages);
  return report;
}

void BM_LoadReport(benchmark::State& state) {
  UseDb(LoadDb());
  const auto report = static_cast<std::int16_t>(LoadReportRef());
  Report r;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    const std::uint64_t before = reports::ProcedureCalls();
    r.LoadReport({.theReportRef = report, .theUserContext = u"bench"});
    calls = reports::ProcedureCalls() - before;
  }
  if (r.PageInstanceCount() != kPages) state.SkipWithError("page instances missing");
  // Report, page instance list, definitions; per page instance its row, the defaults, the
  // saved parameters and one definition read per parameter added (defaults and saved).
  state.counters["procedure_calls"] = static_cast<double>(calls);
  state.counters["expected_calls"] = 3 + kPages * (3 + 2 * kParams);
}
BENCHMARK(BM_LoadReport)->Unit(benchmark::kMicrosecond);

// The same queries as the procedures run, prepared once on one connection, every column
// read as LoadReport reads it.
void BM_LoadReportSqlite3Prepared(benchmark::State& state) {
  const int report = LoadReportRef();
  sqlite3* h = nullptr;
  sqlite3_open_v2(LoadDb().path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
  vexlan256::db::sqlite::RegisterCollation(h);
  auto prepare = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
      state.SkipWithError(sqlite3_errmsg(h));
    return st;
  };
  sqlite3_stmt* props = prepare(
      "SELECT report_name AS ReportName, report_file_name_old AS ReportFileNameOld, "
      "report_file_name_new AS ReportFileNameNew, report_status AS ReportStatus, "
      "asp_file_name_new AS ASPFileNameNew FROM report WHERE report_ref = ?1");
  sqlite3_stmt* pages = prepare(
      "SELECT report_page_instance_ref AS ReportPageInstance_Ref FROM report_page_instance "
      "WHERE report_ref = ?1 ORDER BY report_page_instance_ref");
  sqlite3_stmt* defs = prepare(
      "SELECT report_parameter_definition_ref, report_ref, parameter_pass_name, parameter_name, "
      "parameter_default_value, parameter_value_type, parameter_order, parameter_prompt FROM "
      "report_parameter_definition WHERE report_ref = ?1 ORDER BY parameter_order, "
      "report_parameter_definition_ref");
  sqlite3_stmt* page = prepare(
      "SELECT report_ref, page_name, page_report_ref, page_report_status FROM "
      "report_page_instance WHERE report_page_instance_ref = ?1");
  sqlite3_stmt* defRefs = prepare(
      "SELECT report_parameter_definition_ref, parameter_name, parameter_default_value, "
      "parameter_prompt, parameter_value_type FROM report_parameter_definition WHERE report_ref "
      "= ?1 ORDER BY parameter_order, report_parameter_definition_ref");
  sqlite3_stmt* saved = prepare(
      "SELECT x.report_parameter_definition_ref, rp.parameter_user_defined, rp.parameter_name, "
      "rp.parameter_value, rp.parameter_prompt, rp.parameter_value_type, "
      "rp.report_parameter_ref, rp.parameter_public FROM report_page_instance_parameter x JOIN "
      "report_parameter rp ON rp.report_parameter_ref = x.report_parameter_ref WHERE "
      "x.report_page_instance_ref = ?1 ORDER BY x.report_page_instance_parameter_ref");
  sqlite3_stmt* def = prepare(
      "SELECT parameter_name, parameter_pass_name, parameter_default_value, "
      "parameter_value_type, parameter_order, parameter_prompt FROM report_parameter_definition "
      "WHERE report_parameter_definition_ref = ?1");
  std::uint64_t calls = 0;
  std::vector<std::string> texts;
  // Runs a statement with one number and reads every column; returns the first column
  // of each row as a number.
  auto run = [&](sqlite3_stmt* st, int arg) {
    std::vector<int> first;
    ++calls;
    sqlite3_bind_int(st, 1, arg);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const int cols = sqlite3_column_count(st);
      for (int i = 0; i < cols; ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_TEXT)
          texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        else
          benchmark::DoNotOptimize(sqlite3_column_int(st, i));
      }
      first.push_back(sqlite3_column_int(st, 0));
    }
    sqlite3_reset(st);
    return first;
  };
  for (auto _ : state) {
    calls = 0;
    texts.clear();
    run(props, report);
    for (int p : run(pages, report)) {
      run(page, p);
      for (int d : run(defRefs, report)) run(def, d);
      for (int d : run(saved, p)) run(def, d);
    }
    run(defs, report);
    benchmark::DoNotOptimize(texts);
  }
  state.counters["procedure_calls"] = static_cast<double>(calls);
  for (sqlite3_stmt* st : {props, pages, defs, page, defRefs, saved, def}) sqlite3_finalize(st);
  sqlite3_close(h);
}
BENCHMARK(BM_LoadReportSqlite3Prepared)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vexlan256::db::ClearPool();
  return 0;
}
