// The long batch of random models: solves `--count` models from `--seed` on `--jobs` threads,
// prints a summary and every disagreement, and with `--save DIR` writes each disagreeing model
// (and with `--shrink` its shrunk form) to DIR.
//
//   random_batch --count 5000 --seed 1000 --jobs 12 --save /tmp/random_mismatches --shrink
//
// With `--conditions` the models also hold conditions (and, or, not, =>, relations of conditions);
// `--logic-forms` adds the constraint forms built on them (implications standing alone, counts and
// weighted sums of comparisons, 0/1 variables ordered against conditions, "!=" standing alone);
// `--fine-logic` adds comparisons on fine decimal lattices and conditions in the objective.
// `--wide-logic` makes models of their own beyond point enumeration (wide integer boxes with fine
// coefficients, continuous columns pinned by equalities, columns with an open side in logical
// forms, unbounded or bounded beyond 10^6), solved by the pattern oracle; `--beyond-assumptions`
// adds the open column compared beyond 10^6 of its values and the pinned column that follows a
// wide integer column. `--permuted-rows` states each model's constraints in an order drawn from
// its seed (the answer must not change).
// `--solver gurobi` solves through the Gurobi back end on the real gurobipy instead of SciPy
// (models beyond its licence's size count as skipped).
// `--long-sums` writes, now and then, a row side or the objective as a long explicit sum with
// nested brackets.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "agreement.hpp"
#include "pattern_oracle.hpp"

namespace {

void save(const std::filesystem::path& dir, const std::string& stem, const std::string& mod,
          const std::string& dat) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / (stem + ".mod")) << mod;
  if (!dat.empty()) std::ofstream(dir / (stem + ".dat")) << dat;
}

int usage() {
  std::cerr << "usage: random_batch [--count N] [--seed S] [--jobs J] [--save DIR] [--shrink] "
               "[--zelmar PATH]\n"
               "                    [--no-fractional] [--no-python-names] [--no-inexact-strict] "
               "[--known-faults]\n"
               "                    [--conditions] [--logic-forms] [--fine-logic] [--wide-logic] "
               "[--beyond-assumptions]\n"
               "                    [--long-sums] [--lattice-chains] [--permuted-rows]\n"
               "                    [--solver highs|gurobi]\n"
               "                    [--show SEED] [--oracle-input SEED]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200, jobs = 8;
  std::uint64_t seed = 1;
  std::string save_dir;
  bool do_shrink = false;
  std::string zelmar = ZELMAR_PROGRAM;
  std::string solver = zelmar_random::kDefaultSolver;
  zelmar_random::GenOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--count")
        count = std::stoi(value());
      else if (a == "--seed")
        seed = std::stoull(value());
      else if (a == "--jobs")
        jobs = std::stoi(value());
      else if (a == "--save")
        save_dir = value();
      else if (a == "--shrink")
        do_shrink = true;
      else if (a == "--zelmar")
        zelmar = value();
      else if (a == "--solver")
        solver = value();
      else if (a == "--no-fractional")
        options.fractional = false;
      else if (a == "--no-python-names")
        options.python_names = false;
      else if (a == "--no-inexact-strict")
        options.inexact_strict = false;
      else if (a == "--conditions")
        options.conditions = true;
      else if (a == "--logic-forms")
        options.conditions = options.logic_forms = true;
      else if (a == "--fine-logic")
        options.conditions = options.logic_forms = options.fine_coefficients =
            options.objective_conditions = true;
      else if (a == "--wide-logic")
        options.wide_logic = true;
      else if (a == "--beyond-assumptions")
        options.wide_logic = options.beyond_assumptions = true;
      else if (a == "--long-sums")
        options.long_sums = true;
      else if (a == "--lattice-chains")
        options.wide_logic = options.lattice_chains = true;
      else if (a == "--permuted-rows")
        options.permuted_rows = true;
      else if (a == "--known-faults") {
        // Also the forms with a known fault (each has a fixture in tests/e2e/models).
        options.scaled_sums = true;
      } else if (a == "--show") {
        zelmar_random::RandomModel m = zelmar_random::generate_model(std::stoull(value()), options);
        std::cout << m.mod_text() << "---- .dat\n" << m.dat_text();
        return 0;
      } else if (a == "--oracle-input") {
        // The model of a seed as the pattern oracle reads it (pattern_oracle.py FILE).
        zelmar_random::RandomModel m = zelmar_random::generate_model(std::stoull(value()), options);
        std::cout << zelmar_random::pattern_oracle_input(zelmar_random::expand(m)) << "\n";
        return 0;
      } else
        return usage();
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return usage();
    }
  }
  auto results = zelmar_random::run_batch(seed, count, jobs, zelmar, options, solver);
  std::map<std::string, int> tally, statuses;
  for (const auto& r : results) {
    ++tally[zelmar_random::verdict_name(r.verdict)];
    if (!r.oracle_status.empty()) ++statuses[r.oracle_status];
    if (r.verdict != zelmar_random::Verdict::Mismatch) continue;
    std::cout << "=== seed " << r.seed << ": " << r.kind << " mismatch\n" << r.detail << "\n";
    if (save_dir.empty()) continue;
    std::string stem = "seed_" + std::to_string(r.seed);
    save(save_dir, stem, r.mod, r.dat);
    if (do_shrink && r.kind != "harness") {
      auto small = zelmar_random::shrink(zelmar_random::generate_model(r.seed, options), zelmar,
                                         r.kind, solver);
      save(save_dir, stem + "_small", small.mod_text(), small.dat_text());
    }
  }
  std::cout << "models: " << count << " (seeds " << seed << ".."
            << seed + static_cast<std::uint64_t>(count) - 1 << ")";
  for (const auto& [k, v] : tally) std::cout << ", " << k << " " << v;
  std::cout << "; oracle:";
  for (const auto& [k, v] : statuses) std::cout << " " << k << " " << v;
  std::cout << "\n";
  return tally["mismatch"] == 0 ? 0 : 1;
}
