#include "agreement.hpp"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "brute_force.hpp"
#include "pattern_oracle.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

namespace zelmar_random {

namespace {

namespace fs = std::filesystem;

using ::zelmar::testing::ProgramRun;
using ::zelmar::testing::write_file;

// Runs a program in `dir` (the models are small; no run takes minutes).
ProgramRun run_program(const std::vector<std::string>& args, const fs::path& dir) {
  zelmar::testing::RunOptions options;
  options.cwd = dir.string();
  options.timeout_seconds = 600;
  ProgramRun r = zelmar::testing::run_program(args, options);
  if (r.exit_code == 127) throw std::runtime_error("cannot start " + args[0]);
  return r;
}

// A private directory holding the model's files, removed with the object.
struct ModelDir {
  fs::path dir, mod, dat;
  bool has_dat = false;
  explicit ModelDir(const RandomModel& m) {
    char dir_template[] = "/tmp/zelmar_random_XXXXXX";
    if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp failed");
    dir = dir_template;
    mod = dir / "model.mod";
    dat = dir / "model.dat";
    write_file(mod, m.mod_text());
    has_dat = !m.dat_lines.empty();
    if (has_dat) write_file(dat, m.dat_text());
  }
  ~ModelDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> solve_args(const std::string& zelmar,
                                      const std::string& solver = kDefaultSolver) const {
    std::vector<std::string> a = {zelmar, "solve", mod.string()};
    if (has_dat) a.push_back(dat.string());
    if (solver != kDefaultSolver) a.insert(a.end(), {"--solver", solver});
    return a;
  }
};

ProgramRun run_zelmar(const std::string& zelmar, const RandomModel& m, const std::string& solver) {
  ModelDir d(m);
  return run_program(d.solve_args(zelmar, solver), d.dir);
}

// Whether a failed run is gurobipy's licence refusing the model's size (the model is then too
// large for this check, not wrongly solved).
bool beyond_licence(const ProgramRun& run) {
  return run.err.find("GRB_LICENSE_FILE") != std::string::npos;
}

// The name under which the back end's solution holds the column.
const std::string& solution_key(const Column& c, const std::string& solver) {
  return solver == "gurobi" && !c.gurobi_name.empty() ? c.gurobi_name : c.solution_name;
}

// Runs the model's generated script with one HiGHS option changed (sys.argv[2], the option's
// assignment) and returns its result mapping (as JSON text), or "" when that fails: with presolve
// off tells a HiGHS presolve fault from ours, with a MIP gap of 0 an answer HiGHS stopped short of
// (within its default relative gap, 1e-4) from a wrong one.
const char* kChangedOption = R"(import json, sys
import scipy.optimize as so
_linprog = so.linprog
def linprog(*args, **kwargs):
    options = dict(kwargs.get('options') or {})
    exec(sys.argv[2])
    kwargs['options'] = options
    return _linprog(*args, **kwargs)
so.linprog = linprog
g = {'results_container': {}, '__name__': '__main__'}
exec(open(sys.argv[1]).read(), g)
r = g['results_container']['scipy_output']
print(json.dumps({'status': r.get('status'), 'objective_value': r.get('objective_value')}, default=float))
)";

std::string with_option(const std::string& zelmar, const RandomModel& m,
                        const std::string& assignment) {
  ModelDir d(m);
  std::vector<std::string> args = d.solve_args(zelmar);
  args.push_back("--out");
  args.push_back("py");
  ProgramRun script = run_program(args, d.dir);
  if (script.exit_code != 0) return "";
  fs::path py = d.dir / "script.py";
  write_file(py, script.out);
  ProgramRun run =
      run_program({ZELMAR_TEST_PYTHON, "-c", kChangedOption, py.string(), assignment}, d.dir);
  if (run.exit_code != 0) return "";
  std::size_t brace = run.out.rfind("{\"status\"");
  return brace == std::string::npos ? "" : run.out.substr(brace);
}

bool close_to(double got, double expected, double tolerance = 1e-6) {
  return std::fabs(got - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

std::string tail(const std::string& s, std::size_t n) {
  return s.size() <= n ? s : "..." + s.substr(s.size() - n);
}

CaseResult mismatch(CaseResult r, const std::string& kind, const std::string& detail) {
  r.verdict = Verdict::Mismatch;
  r.kind = kind;
  r.detail = detail;
  return r;
}

std::string point_text(const Expanded& x, const std::vector<Rational>& point) {
  std::string s;
  for (std::size_t j = 0; j < x.columns.size(); ++j)
    s += (j ? " " : "") + x.columns[j].solution_name + "=" + point[j].decimal();
  return s;
}

}  // namespace

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::Agree:
      return "agree";
    case Verdict::Refused:
      return "refused";
    case Verdict::Skipped:
      return "skipped";
    case Verdict::Mismatch:
      return "mismatch";
  }
  return "?";
}

namespace {

CaseResult compare_with_oracle(const RandomModel& m, const std::string& zelmar, OracleResult& o,
                               const std::string& solver);

}  // namespace

// Whether the model solved by Gurobi with a MIP gap of 0 (read from gurobi.env in the directory it
// runs in) has the oracle's objective.
bool gurobi_without_gap_agrees(const std::string& zelmar, const RandomModel& m, double want) {
  ModelDir d(m);
  write_file(d.dir / "gurobi.env", "MIPGap 0\n");
  ProgramRun run = run_program(d.solve_args(zelmar, "gurobi"), d.dir);
  nlohmann::json res = nlohmann::json::parse(run.out, nullptr, false);
  return run.exit_code == 0 && res.is_object() && res["objective_value"].is_number() &&
         close_to(res["objective_value"].get<double>(), want, m.objective_tolerance);
}

CaseResult check_model(const RandomModel& m, const std::string& zelmar, const std::string& solver) {
  OracleResult o;
  CaseResult r = compare_with_oracle(m, zelmar, o, solver);
  if (r.verdict != Verdict::Mismatch || r.kind == "error") return r;
  if (r.within_solver_gap) {
    // A feasible answer worse than the optimum by less than the solver's default relative MIP gap
    // (1e-4): the solver's, not ours, if solved with a gap of 0 it finds the optimum.
    double want = o.optimum.to_double();
    bool agrees = false;
    if (solver == kDefaultSolver) {
      nlohmann::json g = nlohmann::json::parse(
          with_option(zelmar, m, "options['mip_rel_gap'] = 0.0"), nullptr, false);
      agrees = g.is_object() && g["objective_value"].is_number() &&
               close_to(g["objective_value"].get<double>(), want, m.objective_tolerance);
    } else if (solver == "gurobi") {
      agrees = gurobi_without_gap_agrees(zelmar, m, want);
    }
    if (agrees) {
      r.kind = "mip_gap";
      r.detail += " [solved with a MIP gap of 0 the same model gives the oracle's objective]";
      return r;
    }
  }
  if (solver != kDefaultSolver) return r;
  // Would HiGHS without presolve have answered as the oracle does?
  std::string plain = with_option(zelmar, m, "options['presolve'] = False");
  if (plain.empty()) return r;
  nlohmann::json p = nlohmann::json::parse(plain, nullptr, false);
  if (p.is_discarded()) return r;
  bool same_status = p.value("status", std::string()) == r.oracle_status;
  bool same_objective =
      o.status != OracleResult::Optimal || !p["objective_value"].is_number() ||
      close_to(p["objective_value"].get<double>(), o.optimum.to_double(), m.objective_tolerance);
  if (same_status && same_objective) {
    r.kind = "highs_presolve";
    r.detail +=
        " [with HiGHS presolve off the same script gives the oracle's answer: " + plain + "]";
  }
  return r;
}

namespace {

// A model with a ray column: unbounded exactly when the model without the ray's row is feasible
// (the row holds for some value of the ray whatever the other columns are).
CaseResult compare_unbounded(const RandomModel& m, const std::string& zelmar, Expanded x,
                             CaseResult r, const std::string& solver) {
  const int ray = *m.ray_column;
  std::vector<Row> rows;
  for (Row& row : x.rows)
    if (!row.coef.count(ray)) rows.push_back(std::move(row));
  x.rows = std::move(rows);
  x.objective.coef.erase(ray);
  x.columns[ray].lo = x.columns[ray].hi = Rational(0);
  OracleResult rest;
  try {
    rest = brute_force(x);
  } catch (const RationalOverflow&) {
    rest.status = OracleResult::TooLarge;
  }
  if (rest.status == OracleResult::TooLarge) {
    r.verdict = Verdict::Skipped;
    return r;
  }
  r.oracle_status = rest.status == OracleResult::Optimal ? "UNBOUNDED" : "INFEASIBLE";
  ProgramRun run = run_zelmar(zelmar, m, solver);
  if (run.exit_code != 0) {
    if (m.strict_refusal_ok && run.err.find("Strict comparison") != std::string::npos) {
      r.verdict = Verdict::Refused;
      return r;
    }
    if (beyond_licence(run)) {
      r.verdict = Verdict::Skipped;
      return r;
    }
    return mismatch(r, "error",
                    "expected " + r.oracle_status + "; got exit " + std::to_string(run.exit_code) +
                        ": " + tail(run.err, 600));
  }
  nlohmann::json res = nlohmann::json::parse(run.out, nullptr, false);
  std::string status = res.is_object() ? res.value("status", std::string("?")) : "?";
  if (status != r.oracle_status)
    return mismatch(r, "status",
                    "expected " + r.oracle_status + "; got " + status + " " +
                        (res.is_discarded() ? tail(run.out, 400) : res.dump()));
  return r;
}

// Whether the solution of zelmar's result is a feasible point of the model.
bool feasible_answer(const Expanded& x, const nlohmann::json& res, const std::string& solver) {
  const nlohmann::json& sol = res["solution"];
  if (!sol.is_object()) return false;
  std::vector<double> values(x.columns.size(), 0.0);
  for (std::size_t j = 0; j < x.columns.size(); ++j) {
    const std::string& key = solution_key(x.columns[j], solver);
    if (sol.contains(key) && sol[key].is_number())
      values[j] = sol[key].get<double>();
    else if (x.columns[j].used)
      return false;
    else
      values[j] = static_cast<double>(x.columns[j].box_lo);
  }
  return check_point(x, values).feasible;
}

CaseResult compare_with_oracle(const RandomModel& m, const std::string& zelmar, OracleResult& o,
                               const std::string& solver) {
  CaseResult r;
  r.mod = m.mod_text();
  r.dat = m.dat_text();
  Expanded x = expand(m);
  if (m.ray_column && x.has_objective) return compare_unbounded(m, zelmar, x, r, solver);
  if (m.beyond_enumeration) {
    PatternResult p = pattern_oracle(x, ZELMAR_TEST_PYTHON);
    static const OracleResult::Status statuses[] = {OracleResult::Optimal, OracleResult::Infeasible,
                                                    OracleResult::Unbounded,
                                                    OracleResult::TooLarge};
    o.status = statuses[p.status];
    o.optimum = p.optimum;
    o.point = p.point;
    if (p.status == PatternResult::Skip) r.detail = p.reason;
  } else {
    try {
      o = brute_force(x);
    } catch (const RationalOverflow&) {
      o.status = OracleResult::TooLarge;
    }
  }
  if (o.status == OracleResult::TooLarge) {
    r.verdict = Verdict::Skipped;
    return r;
  }
  r.oracle_status = o.status == OracleResult::Optimal     ? "OPTIMAL"
                    : o.status == OracleResult::Unbounded ? "UNBOUNDED"
                                                          : "INFEASIBLE";
  std::string expected = "expected " + r.oracle_status;
  if (o.status == OracleResult::Optimal) {
    expected += " objective=" + o.optimum.decimal() + " (" + std::to_string(o.optimum.to_double()) +
                ") at " + point_text(x, o.point);
  }

  ProgramRun run = run_zelmar(zelmar, m, solver);
  if (run.exit_code != 0) {
    if (m.strict_refusal_ok && run.err.find("Strict comparison") != std::string::npos) {
      r.verdict = Verdict::Refused;
      return r;
    }
    if (beyond_licence(run)) {
      r.verdict = Verdict::Skipped;
      return r;
    }
    return mismatch(
        r, "error",
        expected + "; got exit " + std::to_string(run.exit_code) + ": " + tail(run.err, 600));
  }
  nlohmann::json res;
  try {
    res = nlohmann::json::parse(run.out);
  } catch (const std::exception&) {
    return mismatch(r, "error", expected + "; got unreadable output: " + tail(run.out, 400));
  }
  std::string status = res.value("status", std::string("?"));
  if (status != r.oracle_status)
    return mismatch(r, "status", expected + "; got " + status + " " + res.dump());
  if (o.status != OracleResult::Optimal) return r;

  double want = o.optimum.to_double();
  if (x.has_objective) {
    if (!res["objective_value"].is_number())
      return mismatch(r, "objective", expected + "; got no objective value: " + res.dump());
    double got = res["objective_value"].get<double>();
    if (!close_to(got, want, m.objective_tolerance)) {
      r = mismatch(
          r, "objective",
          expected + "; got objective " + std::to_string(got) + " " + res["solution"].dump());
      bool worse = x.maximize ? got < want : got > want;
      bool feasible = feasible_answer(x, res, solver);
      r.within_solver_gap = worse && close_to(got, want, 1e-4) && feasible;
      // A feasible point better than the optimum: the oracle's fault (the pattern oracle's milp
      // stopping short), never zelmar's.
      if (!worse && feasible && m.beyond_enumeration) {
        r.kind = "oracle";
        r.detail += " [zelmar's point is feasible and better: the oracle missed it]";
      }
      return r;
    }
  }
  const nlohmann::json& sol = res["solution"];
  std::vector<double> values(x.columns.size(), 0.0);
  for (std::size_t j = 0; j < x.columns.size(); ++j) {
    const Column& c = x.columns[j];
    const std::string& key = solution_key(c, solver);
    if (sol.is_object() && sol.contains(key) && sol[key].is_number()) {
      values[j] = sol[key].get<double>();
    } else if (c.used) {
      std::string detail = expected;
      detail.append("; ").append(key).append(" missing from ").append(sol.dump());
      return mismatch(r, "solution", detail);
    } else {
      values[j] = static_cast<double>(c.box_lo);  // any value of its box will do
    }
  }
  PointCheck pc = check_point(x, values);
  if (!pc.feasible)
    return mismatch(
        r, "solution",
        expected + "; got an infeasible solution: " + pc.violation + " in " + sol.dump());
  if (x.has_objective && !close_to(pc.objective, want, m.objective_tolerance))
    return mismatch(r, "solution",
                    expected + "; the solution's objective is " + std::to_string(pc.objective) +
                        ": " + sol.dump());
  return r;
}

}  // namespace

std::vector<CaseResult> run_batch(std::uint64_t first_seed, int count, int jobs,
                                  const std::string& zelmar, const GenOptions& options,
                                  const std::string& solver) {
  std::vector<CaseResult> results(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  auto worker = [&] {
    while (true) {
      int i = next.fetch_add(1);
      if (i >= count) return;
      std::uint64_t seed = first_seed + static_cast<std::uint64_t>(i);
      CaseResult r;
      try {
        r = check_model(generate_model(seed, options), zelmar, solver);
      } catch (const std::exception& e) {
        r.verdict = Verdict::Mismatch;
        r.kind = "harness";
        r.detail = std::string("the generator or oracle failed: ") + e.what();
        r.mod = generate_model(seed, options).mod_text();
      }
      r.seed = seed;
      results[static_cast<std::size_t>(i)] = r;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < std::max(1, jobs); ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  return results;
}

RandomModel shrink(const RandomModel& m, const std::string& zelmar, const std::string& kind,
                   const std::string& solver) {
  auto still = [&](const RandomModel& cand) {
    try {
      CaseResult r = check_model(cand, zelmar, solver);
      return r.verdict == Verdict::Mismatch && r.kind == kind;
    } catch (const std::exception&) {
      return false;
    }
  };
  RandomModel cur = m;
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < cur.stmts.size(); ++i) {
      if (cur.stmts[i].essential) continue;
      RandomModel cand = cur;
      cand.stmts.erase(cand.stmts.begin() + static_cast<std::ptrdiff_t>(i));
      if (still(cand)) {
        cur = cand;
        changed = true;
        --i;
        continue;
      }
      // Drop one statement of a forall's block.
      if (cur.stmts[i].kind == Stmt::Forall && cur.stmts[i].body.size() > 1) {
        for (std::size_t b = 0; b < cur.stmts[i].body.size(); ++b) {
          RandomModel c2 = cur;
          auto& body = c2.stmts[i].body;
          body.erase(body.begin() + static_cast<std::ptrdiff_t>(b));
          if (still(c2)) {
            cur = c2;
            changed = true;
            break;
          }
        }
      }
    }
    if (cur.objective) {
      RandomModel cand = cur;
      cand.objective.reset();
      if (still(cand)) {
        cur = cand;
        changed = true;
      }
    }
  }
  return cur;
}

}  // namespace zelmar_random
