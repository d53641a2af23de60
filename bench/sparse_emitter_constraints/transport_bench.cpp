// Generates a transportation model (P plants, M markets, P*M shipments; 2*P*M constraint
// nonzeros), compiles it to the SciPy script and solves it, at a base size and at ten times the
// markets. Prints, per size: nonzeros, compile time (parse + back end) and the back end's share,
// script size, end-to-end solve time of the script, and the time linprog (HiGHS) itself took on
// the same matrices inside Python. Generation must grow linearly: the ten-times model may take at
// most eleven times as long (exit code 1 otherwise).
//
//   transport_bench [--plants=P] [--markets=M] [--python=/usr/bin/python3] [--no-solve]
//                   [--repeat=K]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

const char* kModel = R"(
int P = ...;
int M = ...;
range Plants = 1..P;
range Markets = 1..M;
float supply[Plants] = ...;
float demand[Markets] = ...;
float cost[Plants][Markets] = ...;

dvar float+ ship[Plants][Markets];

minimize sum(p in Plants, m in Markets) cost[p][m] * ship[p][m];

subject to {
  forall(p in Plants)
    capacity: sum(m in Markets) ship[p][m] <= supply[p];
  forall(m in Markets)
    meet: sum(p in Plants) ship[p][m] >= demand[m];
}
)";

// Deterministic data: costs 1..100, demands 1..20, supplies 20% above an even share of demand.
std::string data_text(int plants, int markets) {
  std::uint64_t state = 12345;
  auto next = [&](int mod) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(mod)) + 1;
  };
  std::string s = "P = " + std::to_string(plants) + ";\nM = " + std::to_string(markets) + ";\n";
  std::string demand = "demand = [";
  long long total = 0;
  for (int m = 0; m < markets; ++m) {
    int d = next(20);
    total += d;
    demand += (m ? ", " : "") + std::to_string(d);
  }
  s += demand + "];\n";
  long long share = total * 12 / (10 * plants) + 1;
  s += "supply = [";
  for (int p = 0; p < plants; ++p) s += (p ? ", " : "") + std::to_string(share);
  s += "];\ncost = [";
  for (int p = 0; p < plants; ++p) {
    s += p ? ",\n  [" : "[";
    for (int m = 0; m < markets; ++m) s += (m ? ", " : "") + std::to_string(next(100));
    s += "]";
  }
  return s + "];\n";
}

struct Figures {
  long long nonzeros = 0;
  double compile_s = 0, backend_s = 0, solve_s = 0, highs_s = 0, objective = 0;
  std::size_t script_bytes = 0;
  std::string status;
};

Figures measure(int plants, int markets, bool solve, const std::string& python, int repeat) {
  Figures f;
  f.nonzeros = 2LL * plants * markets;
  std::string dat = data_text(plants, markets);
  std::string script;
  f.compile_s = f.backend_s = 1e300;
  for (int r = 0; r < repeat; ++r) {
    auto t0 = Clock::now();
    zelmar::platform::ParsedModel parsed =
        zelmar::platform::parse_model(kModel, std::string_view(dat));
    auto t1 = Clock::now();
    zelmar::sparse_emitter::SciPyCSCCodeGenerator gen(parsed.ast, parsed.data_dict);
    script = gen.generate_code();
    f.backend_s = std::min(f.backend_s, seconds_since(t1));
    f.compile_s = std::min(f.compile_s, seconds_since(t0));
  }
  f.script_bytes = script.size();
  if (solve) {
    zelmar::platform::SolveOptions options;
    options.python = python;
    options.output = [](std::string_view) {
    };  // the script's prints (every shipment) are not wanted
    auto t0 = Clock::now();
    zelmar::Value result = zelmar::platform::run_script(script, "scipy", options);
    f.solve_s = seconds_since(t0);
    f.status = result.get("status").is_str() ? result.get("status").as_str() : "?";
    zelmar::Value stats = result.get("stats");
    if (stats.is_dict() && stats.get("time").is_number()) f.highs_s = stats.get("time").as_float();
    if (result.get("objective_value").is_number())
      f.objective = result.get("objective_value").as_float();
  }
  return f;
}

void print(const char* label, int plants, int markets, const Figures& f, bool solve) {
  std::printf("%-5s %4d x %-6d nnz %9lld  compile %7.3f s (back end %7.3f s)  script %8.1f MB",
              label, plants, markets, f.nonzeros, f.compile_s, f.backend_s,
              static_cast<double>(f.script_bytes) / 1e6);
  if (solve)
    std::printf("  solve %7.3f s (linprog %7.3f s, %.0f%% of it)  %s %.6g", f.solve_s, f.highs_s,
                f.solve_s > 0 ? 100.0 * f.highs_s / f.solve_s : 0.0, f.status.c_str(), f.objective);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int plants = 100, markets = 500, repeat = 1;
  bool solve = true;
  std::string python = "/usr/bin/python3";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* key) { return a.substr(std::string(key).size()); };
    if (a.rfind("--plants=", 0) == 0)
      plants = std::atoi(value("--plants=").c_str());
    else if (a.rfind("--markets=", 0) == 0)
      markets = std::atoi(value("--markets=").c_str());
    else if (a.rfind("--python=", 0) == 0)
      python = value("--python=");
    else if (a.rfind("--repeat=", 0) == 0)
      repeat = std::max(1, std::atoi(value("--repeat=").c_str()));
    else if (a == "--no-solve")
      solve = false;
    else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  Figures base = measure(plants, markets, solve, python, repeat);
  print("base", plants, markets, base, solve);
  Figures big = measure(plants, markets * 10, solve, python, repeat);
  print("10x", plants, markets * 10, big, solve);
  double ratio = big.compile_s / base.compile_s;
  double backend_ratio = big.backend_s / base.backend_s;
  std::printf("compile time ratio 10x/base: %.2f (back end %.2f); limit 11\n", ratio,
              backend_ratio);
  return ratio <= 11.0 ? 0 : 1;
}
