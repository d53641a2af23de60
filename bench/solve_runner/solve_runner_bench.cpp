// Times run_script on a script shaped like a large generated one: sparse-matrix triplets, column
// names and bounds as literal lists, 4 M entries in all, then the matrix built from them: what
// running a script handed over as text (one not generated in the same run) costs.
//   solve_runner_bench [--python=PATH] [benchmark options]   (default: the configured interpreter)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/solve_runner/python_finder.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/pytext.hpp"

namespace {

std::string g_python;

constexpr int kNonzeros = 1'000'000;  // rows, cols and data: 3 M entries
constexpr int kColumns = 333'334;     // names and bound pairs: 1 M entries

const std::string& script() {
  static const std::string text = [] {
    std::string s =
        "import numpy as np\nfrom scipy.sparse import csr_matrix\n"
        "try:\n    results_container\nexcept NameError:\n    results_container = {}\n\n";
    auto list = [&](const char* name, int n, auto item) {
      s += name;
      s += " = [";
      for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        item(i);
      }
      s += "]\n";
    };
    list("A_ub_rows", kNonzeros, [&](int i) { s += std::to_string(i / 4); });
    list("A_ub_cols", kNonzeros,
         [&](int i) { s += std::to_string((static_cast<long long>(i) * 7919) % kColumns); });
    list("A_ub_data", kNonzeros,
         [&](int i) { zelmar::py_float_repr_to(s, (i % 13 - 6) * 0.25 + 1e-06); });
    list("var_names", kColumns, [&](int i) { s += "'x_" + std::to_string(i) + "'"; });
    list("bounds", kColumns, [&](int i) { s += i % 3 == 0 ? "[0, None]" : "[0, 1]"; });
    s += "A_ub = csr_matrix((A_ub_data, (A_ub_rows, A_ub_cols)), shape=(" +
         std::to_string(kNonzeros / 4) + ", " + std::to_string(kColumns) + "))\n";
    s += "results_container['scipy_output'] = {'status': 'OPTIMAL', 'nnz': int(A_ub.nnz), "
         "'sum': float(A_ub.sum()), 'names': len(var_names), 'open': sum(1 for b in bounds if b[1] "
         "is None)}\n";
    return s;
  }();
  return text;
}

std::string run() {
  zelmar::platform::SolveOptions options;
  options.python = g_python;
  return zelmar::py_repr(zelmar::platform::run_script(script(), "scipy", options));
}

void BM_RunScript(benchmark::State& state) {
  std::string result;
  for (auto _ : state) result = run();
  state.counters["entries"] = 3.0 * kNonzeros + 3.0 * kColumns;
  state.counters["script_MB"] = static_cast<double>(script().size()) / 1e6;
  state.SetLabel(result);
}

}  // namespace

BENCHMARK(BM_RunScript)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--python=", 0) == 0) g_python = a.substr(9);
  }
  if (g_python.empty())
    g_python = zelmar::platform::detail::python_candidates(std::nullopt).front();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
