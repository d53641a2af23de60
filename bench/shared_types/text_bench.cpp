// Throughput of the Python text forms on large data: repr() of 10 million floats into one buffer
// (a list of Values, as generated scripts print their data, and bare doubles) and json.dumps of
// the same list. The same list is timed in /usr/bin/python3 in the same run (PythonRepr10M,
// PythonJsonDumps10M: manual time, best of three), and the program ends with the speed-up of ours
// over Python's repr.
//
// Run: shared_types_bench   (smoke: --benchmark_filter='/1000$')
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"

namespace {

constexpr std::size_t kBig = 10'000'000;

// Deterministic floats of the kinds models hold: short decimals, integers held as floats,
// results of arithmetic (full 17 digits), tiny and huge magnitudes.
std::vector<double> make_floats(std::size_t n) {
  std::vector<double> v;
  v.reserve(n);
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < n; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    switch (s % 4) {
      case 0:
        v.push_back(static_cast<double>(s % 100000) / 100.0);
        break;
      case 1:
        v.push_back(static_cast<double>(s % 1000000));
        break;
      case 2:
        v.push_back(static_cast<double>(s >> 11) / 9007199254740992.0 * 1000.0);
        break;
      default:
        v.push_back(static_cast<double>(s % 1000 + 1) * 1e-7 * ((s >> 20) % 2 ? 1e25 : 1.0));
        break;
    }
  }
  return v;
}

const std::vector<double>& floats(std::size_t n) {
  static std::map<std::size_t, std::vector<double>> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, make_floats(n)).first;
  return it->second;
}

const zelmar::Value& float_list(std::size_t n) {
  static std::map<std::size_t, zelmar::Value> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    const auto& d = floats(n);
    std::vector<zelmar::Value> items(d.begin(), d.end());
    it = cache.emplace(n, zelmar::Value::list(std::move(items))).first;
  }
  return it->second;
}

void BM_ReprFloatList(benchmark::State& state) {
  const zelmar::Value& list = float_list(static_cast<std::size_t>(state.range(0)));
  std::string out;
  for (auto _ : state) {
    out.clear();
    zelmar::py_repr_to(out, list);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_ReprFloatList)->Arg(1000)->Arg(kBig)->Unit(benchmark::kMillisecond);

void BM_ReprDoubles(benchmark::State& state) {
  const auto& d = floats(static_cast<std::size_t>(state.range(0)));
  std::string out;
  for (auto _ : state) {
    out.clear();
    out += '[';
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (i) out += ", ";
      zelmar::py_float_repr_to(out, d[i]);
    }
    out += ']';
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReprDoubles)->Arg(1000)->Arg(kBig)->Unit(benchmark::kMillisecond);

void BM_JsonDumps(benchmark::State& state) {
  const zelmar::Value& list = float_list(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = zelmar::py_json_dumps(list);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_JsonDumps)->Arg(1000)->Arg(kBig)->Unit(benchmark::kMillisecond);

// ---- the same work in CPython ----

// Runs /usr/bin/python3 on `script` with the doubles in a file (argv[1]); returns its stdout.
std::string run_python(const std::string& script, const std::vector<double>& data) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "zelmar_bench_XXXXXX").string();
  if (!mkdtemp(dir.data())) return "";
  std::string data_path = dir + "/floats.bin", script_path = dir + "/bench.py",
              out_path = dir + "/out.txt";
  {
    std::ofstream(data_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size() * sizeof(double)));
    std::ofstream(script_path) << script;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string a0 = "/usr/bin/python3";
  char* argv[] = {a0.data(), script_path.data(), data_path.data(), nullptr};
  pid_t pid = 0;
  std::string out;
  if (posix_spawn(&pid, a0.c_str(), &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out_path);
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
  }
  posix_spawn_file_actions_destroy(&actions);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return out;
}

std::map<std::string, double>& python_seconds() {
  static std::map<std::string, double> m;
  return m;
}

// Times `statement` (on the list `v`) in Python: best of three, in seconds.
void python_benchmark(benchmark::State& state, const char* key, const char* setup,
                      const char* statement) {
  std::string script = std::string(R"PY(
import array, json, sys, time
a = array.array('d')
with open(sys.argv[1], 'rb') as f:
    a.frombytes(f.read())
v = a.tolist()
)PY") + setup + "\nbest = 1e9\nfor _ in range(3):\n    t = time.perf_counter()\n    r = " +
                       statement + "\n    best = min(best, time.perf_counter() - t)\nprint(best)\n";
  std::string out = run_python(script, floats(kBig));
  double seconds = out.empty() ? 0.0 : std::stod(out);
  python_seconds()[key] = seconds;
  for (auto _ : state) state.SetIterationTime(seconds);
  if (seconds == 0.0) state.SkipWithError("python3 did not run");
  state.SetItemsProcessed(static_cast<std::int64_t>(kBig));
}

void BM_PythonRepr10M(benchmark::State& state) { python_benchmark(state, "repr", "", "repr(v)"); }
BENCHMARK(BM_PythonRepr10M)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PythonJsonDumps10M(benchmark::State& state) {
  python_benchmark(state, "dumps", "", "json.dumps(v, indent=2, sort_keys=True, default=str)");
}
BENCHMARK(BM_PythonJsonDumps10M)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Our side of the comparison, timed the same way (best of three) for the closing summary.
double best_of_three(void (*work)()) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t = std::chrono::steady_clock::now();
    work();
    best =
        std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  auto& py = python_seconds();
  if (py.count("repr")) {
    static std::string out;
    double ours = best_of_three([] {
      std::string fresh;  // a new string each time, as Python's repr() builds a new one
      zelmar::py_repr_to(fresh, float_list(kBig));
      out.swap(fresh);
    });
    double dumps = best_of_three([] { out = zelmar::py_json_dumps(float_list(kBig)); });
    std::printf("\nrepr of 10M floats: ours %.3f s, Python %.3f s: %.1fx faster (needs >= 5x)\n",
                ours, py["repr"], py["repr"] / ours);
    if (py.count("dumps"))
      std::printf("json.dumps(indent=2, sort_keys=True): ours %.3f s, Python %.3f s: %.1fx\n",
                  dumps, py["dumps"], py["dumps"] / dumps);
  }
  benchmark::Shutdown();
  return 0;
}
