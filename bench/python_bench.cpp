// Late-bound calls from Python (the module `vexlan256`, driven by python_bench.py in
// its own interpreter) against the same calls through the C++ Invoke: one no-database
// member (Helper.returnSQLFriendlyString) and BuildAddress with both host dictionaries
// filled (a Python dict each on the Python side, a MapDictionary each in C++). Each
// iteration makes /N calls; the Python figure is the time its loop took.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace {

using namespace vexlan256;

// The same captions and switches as python_bench.py's.
void FillDictionaries() {
  auto& s = ThreadSettings::Current();
  auto config = std::make_shared<MapDictionary>();
  for (auto [k, v] : {std::pair{u"globalShowLabel", u"False"},
                      {u"globalLabelsMyIPOnly", u"False"},
                      {u"globalEnablePaf", u"False"},
                      {u"globalDisplayAsReadOnly", u"0"}})
    config->Add(k, Variant(v));
  auto text = std::make_shared<MapDictionary>();
  for (auto [k, v] : {std::pair{u"Display Name", u"Display Name:"},
                      {u"DisplayName", u"Display Name:"},
                      {u"Differentiator", u"Differentiator:"},
                      {u"Address1", u"Address:"},
                      {u"Address2", u""},
                      {u"Address3", u""},
                      {u"Town", u"Town"},
                      {u"County", u"County"},
                      {u"PostCode", u"PostCode"},
                      {u"Country", u"Country"},
                      {u"MainLocation", u"Main Location:"},
                      {u"LocationComments", u"Comments:"}})
    text->Add(u"General" + Text(k) + u"1", Variant(Text(v)));
  s.TextID = 1;
  s.WebConfigDictionary = config;
  s.ShowTextDictionary = text;
}

void BM_InvokeHelper(benchmark::State& state) {
  auto h = CreateObject(u"vexlan256.Helper");
  const Text name = u"returnSQLFriendlyString";
  for (auto _ : state)
    for (std::int64_t i = 0; i < state.range(0); ++i)
      benchmark::DoNotOptimize(h->Invoke(name, InvokeKind::Call, {Text(u"O'Brien")}));
}
BENCHMARK(BM_InvokeHelper)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_InvokeBuildAddress(benchmark::State& state) {
  FillDictionaries();
  auto a = CreateObject(u"vexlan256.address");
  const Text name = u"BuildAddress";
  for (auto _ : state)
    for (std::int64_t i = 0; i < state.range(0); ++i)
      benchmark::DoNotOptimize(
          a->Invoke(name, InvokeKind::Call, {},
                    {{u"detailsbitwise", std::int32_t{4 | 8 | 16 | 32 | 64 | 128 | 512 | 2048}},
                     {u"mandatorybitwise", std::int32_t{4 | 64 | 512}},
                     {u"sfDisplayName", Text(u"12 High St, Leeds")},
                     {u"sfDifferentiator", Text(u"Home")},
                     {u"sfAdd1", Text(u"12 High St")},
                     {u"sfAdd2", Text(u"Headingley")},
                     {u"sfAdd3", Text(u"")},
                     {u"sfTown", Text(u"Leeds")},
                     {u"sfCounty", Text(u"West Yorkshire")},
                     {u"sfPostcode", Text(u"LS1 4AB")},
                     {u"sfMain", Text(u"Y")},
                     {u"sfEntityType", Text(u"I")},
                     {u"sfSysRef", std::int32_t{1201}},
                     {u"sfLocRef", std::int32_t{3407}},
                     {u"sfComments", Text(u"Side door")}}));
}
BENCHMARK(BM_InvokeBuildAddress)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same calls in Python: one interpreter (python_bench.py serve) for all the
// iterations and repetitions of a benchmark, timing each batch by its own clock.
class Interpreter {
 public:
  Interpreter(const char* what, std::int64_t calls) {
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    const std::string n = std::to_string(calls);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      ::setenv("PYTHONPATH", VEXLAN256_BINARY_DIR "/python", 1);
      ::execl("/usr/bin/python3", "python3", VEXLAN256_SOURCE_DIR "/bench/python_bench.py", "serve",
              what, n.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;
  ~Interpreter() {
    if (to_) std::fclose(to_);  // the interpreter ends at the end of its input
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // The seconds of one batch of calls, or -1 when the interpreter did not answer.
  double Batch() {
    double seconds = -1;
    if (!to_ || !from_ || std::fputs("go\n", to_) < 0 || std::fflush(to_) != 0 ||
        std::fscanf(from_, "%lf", &seconds) != 1)
      return -1;
    return seconds;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

void Python(benchmark::State& state, Interpreter& python) {
  for (auto _ : state) {
    const double seconds = python.Batch();
    if (seconds <= 0)
      return state.SkipWithError("the Python module did not run (built? python3-pybind11?)");
    state.SetIterationTime(seconds);
  }
}
void BM_PythonHelper(benchmark::State& state) {
  static Interpreter python("helper", state.range(0));
  Python(state, python);
}
BENCHMARK(BM_PythonHelper)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_PythonBuildAddress(benchmark::State& state) {
  static Interpreter python("buildaddress", state.range(0));
  Python(state, python);
}
BENCHMARK(BM_PythonBuildAddress)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
