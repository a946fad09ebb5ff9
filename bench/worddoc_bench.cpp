// Development statements: the whole GenerateCPDDocument (template, database, tables,
// save) for 100 to 1000 course rows at 20 courses a period, against python-docx building
// the same tables from in-memory rows in the same run (its own timing, taken after
// its interpreter and imports are loaded, so only the work counts).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/db/database.hpp"
#include "vexlan256/worddoc.hpp"

namespace {

namespace fs = std::filesystem;
using vexlan256::Text;

constexpr int kCoursesPerPeriod = 20;

// A folder for the run's databases and documents, removed when the run ends.
const fs::path& Dir() {
  struct Folder {
    fs::path path;
    Folder()
        : path(fs::temp_directory_path() /
               ("vexlan256-worddoc-bench-" + std::to_string(::getpid()))) {
      fs::remove_all(path);
      fs::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

std::string Template() {
  static const std::string path = [] {
    std::string out = (Dir() / "CPDStatement.dotx").string();
    std::string cmd = "python3 " VEXLAN256_SOURCE_DIR
                      "/scripts/make-template.py " VEXLAN256_SOURCE_DIR "/templates/CPDStatement " +
                      out;
    if (std::system(cmd.c_str()) != 0) return std::string();
    return out;
  }();
  return path;
}

// Runs an insert on the embedded engine and returns the new row's identity.
std::int64_t Insert(vexlan256::db::Connection& c, const std::string& sql) {
  auto rows = c.Open(u"SET NOCOUNT ON\r\n" + vexlan256::FromUtf8(sql) +
                     u"\r\nSELECT SCOPE_IDENTITY() AS IDENT");
  return rows->Eof() ? 0 : static_cast<std::int64_t>(rows->Field(0).ToDouble());
}

// A sample database with one more programme: `rows` courses in rows / 20 periods.
// Returns the programme's key.
struct Programme {
  Text cs;
  std::int32_t ref = 0;
};

const Programme& ProgrammeOf(int rows) {
  static std::map<int, Programme> made;
  auto it = made.find(rows);
  if (it != made.end()) return it->second;
  std::string path = (Dir() / ("statement-" + std::to_string(rows) + ".db")).string();
  vexlan256::db::CreateDatabase(path, true);
  Text cs = u"Driver=SQLite;Database=" + vexlan256::FromUtf8(path);
  auto db = vexlan256::db::Open(cs);
  auto ref = static_cast<std::int32_t>(
      Insert(*db,
             "INSERT INTO ind_programme (individual_ref, programme_ref, value, start_date, "
             "end_date, status, grade_ref) SELECT individual_ref, programme_ref, value, "
             "start_date, end_date, status, grade_ref FROM ind_programme WHERE ind_prog_ref = 1"));
  for (int p = 0; p < rows / kCoursesPerPeriod; ++p) {
    std::string d = std::to_string(p);
    auto period = Insert(
        *db, "INSERT INTO cpd_period (programme_ref, description) VALUES (1, 'Period " + d + "')");
    std::string year = std::to_string(2000 + p);
    auto indPeriod = Insert(*db,
                            "INSERT INTO ind_period (ind_prog_ref, period_ref, value, start_date, "
                            "end_date, grade_ref) VALUES (" +
                                std::to_string(ref) + ", " + std::to_string(period) + ", 20, '" +
                                year + "-01-01', '" + year + "-12-31', 1)");
    for (int c = 0; c < kCoursesPerPeriod; ++c) {
      char day[16];
      std::snprintf(day, sizeof day, "%04d-%02d-%02d", 2000 + p, c % 12 + 1, c % 28 + 1);
      auto course = Insert(*db, "INSERT INTO cpd_course (description) VALUES ('Course " + d + "." +
                                    std::to_string(c) + "')");
      auto cpd =
          Insert(*db,
                 "INSERT INTO ind_cpd (ind_period_ref, course_ref, value, detail, "
                 "start_date, end_date) VALUES (" +
                     std::to_string(indPeriod) + ", " + std::to_string(course) + ", " +
                     std::to_string(c % 17 + 1) + ", 'Detail of course " + std::to_string(c) +
                     " in period " + d + "', '" + day + "', '" + day + "')");
      if (c % 3 == 0)
        Insert(*db, "INSERT INTO cpd_source (ind_cpd_ref, object_ref) VALUES (" +
                        std::to_string(cpd) + ", 1)");
    }
  }
  db->Close();
  return made[rows] = Programme{cs, ref};
}

void BM_WordDocStatement(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  if (Template().empty()) return state.SkipWithError("cannot pack the template");
  const Programme& p = ProgrammeOf(rows);
  Text templ = vexlan256::FromUtf8(Template());
  Text out = vexlan256::FromUtf8((Dir() / "out.docx").string());
  for (auto _ : state) {
    vexlan256::WordDoc w;
    w.DNSConnectionString = p.cs;
    w.IndProgrammeRef = p.ref;
    w.WordTableFormat = 16;
    if (!w.GenerateCPDDocument({.templateName = templ, .saveName = out}))
      return state.SkipWithError(vexlan256::ToUtf8(w.ErrDesc).c_str());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_WordDocStatement)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// python-docx from the same template (saved as a document, which python-docx needs).
void BM_PythonDocxStatement(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  if (Template().empty()) return state.SkipWithError("cannot pack the template");
  std::string base = (Dir() / "base.docx").string();
  {
    vexlan256::WordDoc w;
    if (!w.GenerateCPDDocument({.templateName = vexlan256::FromUtf8(Template()),
                                .saveName = vexlan256::FromUtf8(base)}))
      return state.SkipWithError("cannot make the base document");
  }
  std::string out = (Dir() / "python.docx").string();
  std::string cmd = "/usr/bin/python3 " VEXLAN256_SOURCE_DIR "/bench/worddoc_python.py " + base +
                    " " + out + " " + std::to_string(rows) + " " +
                    std::to_string(rows / kCoursesPerPeriod);
  for (auto _ : state) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
    double seconds = -1;
    if (!pipe || std::fscanf(pipe.get(), "%lf", &seconds) != 1 || seconds <= 0)
      return state.SkipWithError("python-docx did not run (python3-docx installed?)");
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PythonDocxStatement)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
