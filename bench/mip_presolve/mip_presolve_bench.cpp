// Solves single-source capacitated facility-location MIPs (F facilities, C customers, data from a
// fixed pseudo-random sequence) twice each, with HiGHS's presolve forced on and off, and prints
// both times, their ratio and the two optima (which must agree).
//   mip_presolve_bench [--python=PATH] [FxC ...]      default: 30x120 50x200
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/compiler/opl_compiler.hpp"
#include "platform/solve_runner/solve_runner.hpp"
#include "shared_types/pytext.hpp"

namespace {

// The names read with "= ..." must match the entries data() writes. Since x is boolean and sums to
// 1 per customer, demand is never split. The last forall already follows from the capacity row for
// whole-number solutions (demands are positive), but it tightens the relaxation.
constexpr const char* kModel = R"(
int F = ...;
int C = ...;
range Fac = 1..F;
range Cus = 1..C;
float fixed[Fac] = ...;
float cap[Fac] = ...;
float dem[Cus] = ...;
float cost[Fac][Cus] = ...;

dvar boolean open[Fac];
dvar boolean x[Fac][Cus];

minimize sum(f in Fac) fixed[f] * open[f] + sum(f in Fac, c in Cus) cost[f][c] * dem[c] * x[f][c];

subject to {
  forall(c in Cus) sum(f in Fac) x[f][c] == 1;
  forall(f in Fac) sum(c in Cus) dem[c] * x[f][c] <= cap[f] * open[f];
  forall(f in Fac, c in Cus) x[f][c] <= open[f];
}
)";

struct Lcg {
  std::uint64_t s = 12345;
  // Both ends are included: next(1, 40) takes the draw modulo 40 and adds 1. The state wraps
  // modulo 2^64, and hi must not be below lo.
  int next(int lo, int hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<int>((s >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

// All lists draw from one generator, so the order of the calls is part of the data: moving or
// resizing one list changes every number drawn after it.
std::string data(int f, int c) {
  Lcg r;
  auto list = [&](int n, int lo, int hi) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(r.next(lo, hi));
    return s + "]";
  };
  std::string d = "F = " + std::to_string(f) + ";\nC = " + std::to_string(c) + ";\n";
  d += "fixed = " + list(f, 3000, 9000) + ";\n";
  // Capacity for a tenth to a fifth of the demand at each facility: several must open.
  int mean_demand = 30;
  // With 120 customers the range is 360 to 720, against an expected total demand of 3600.
  d += "cap = " + list(f, mean_demand * c / 10, mean_demand * c / 5) + ";\n";
  d += "dem = " + list(c, 10, 50) + ";\n";
  d += "cost = [";
  for (int i = 0; i < f; ++i) d += (i ? ",\n  " : "") + list(c, 1, 40);
  return d + "];\n";
}

// The script with its presolve choice replaced by a fixed one.
std::string forced(std::string script, bool presolve) {
  const std::string key = "highs_options = ";
  std::size_t at = script.find(key);
  if (at == std::string::npos) throw std::runtime_error("the script has no highs_options line");
  std::size_t end = script.find('\n', at);
  // Only the rest of the first matching line is replaced and its newline stays. If no newline
  // follows, the oversized count is clamped to the end of the script.
  script.replace(at + key.size(), end - at - key.size(), presolve ? "{}" : "{'presolve': False}");
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  zelmar::platform::SolveOptions options;
  options.output = [](std::string_view) {};
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    int f = 0, c = 0;
    if (a.rfind("--python=", 0) == 0)
      options.python = a.substr(9);
    else if (std::sscanf(a.c_str(), "%dx%d", &f, &c) == 2)
      sizes.emplace_back(f, c);
    else {
      std::fprintf(stderr, "usage: mip_presolve_bench [--python=PATH] [FxC ...]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {{30, 120}, {50, 200}};
  std::printf("%-8s %12s %12s %8s %16s %16s\n", "size", "presolve_s", "no_presolve_s", "ratio",
              "optimum_on", "optimum_off");
  for (auto [f, c] : sizes) {
    // Compiled once per size, so the two runs differ only in the options line that forced()
    // rewrites.
    std::string script =
        zelmar::platform::OPLCompiler().compile_model(kModel, data(f, c), "scipy").code;
    // Indexed by the presolve flag: [1] is on, [0] is off.
    double seconds[2], optimum[2];
    for (int on = 1; on >= 0; --on) {
      auto start = std::chrono::steady_clock::now();
      zelmar::Value r = zelmar::platform::run_script(forced(script, on), "scipy", options);
      // Covers the whole run_script call, not the solver alone.
      seconds[on] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      zelmar::Value v = r.get(zelmar::Value("objective_value"));
      // A run without an objective prints as nan.
      optimum[on] = v.is_none() ? NAN : v.as_float();
    }
    // The ratio is off over on: 12 s without and 4 s with presolve gives 3.00.
    std::printf("%-8s %12.2f %12.2f %8.2f %16.6f %16.6f\n",
                (std::to_string(f) + "x" + std::to_string(c)).c_str(), seconds[1], seconds[0],
                seconds[0] / seconds[1], optimum[1], optimum[0]);
  }
  return 0;
}
