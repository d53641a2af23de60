// The transportation model (P plants, M markets, P*M shipments, 2*P*M constraint nonzeros) at a
// base size and at ten times the markets, measured in one run, every figure the median of
// --repeat runs taken in turn with the figures it is compared with:
//   - generation: parse + back end in this process, and `zelmar solve --out py` (the program on
//     model and data files) at both sizes;
//   - `zelmar solve` end to end at both sizes, with its peak memory over the whole process tree
//     (sampled from /proc: the host's memory while its interpreter solves counts) and its
//     seconds outside the linprog call (HiGHS's own time varies by about 10 % between runs);
//   - the references, measured in the same run so that a regression shows as a ratio however fast
//     the machine is at the moment: with --reference=PATH the `zelmar` of an earlier build, run
//     on the same files in turn with this build's (its `--out py` script must be byte-identical);
//     a bare SciPy run (the same matrices built with NumPy from binary data files, then linprog);
//     highspy's own run from the same ready arrays where the interpreter has highspy; PuLP
//     building the model where it has PuLP.
// Ratios are the medians of the ratios pair by pair. Exit code 1 when `--out py` at 10x takes
// more than 11 times the base, or the reference's script differs.
//
//   transport_bench [--plants=P] [--markets=M] [--python=PATH] [--repeat=K] [--no-solve]
//                   [--reference=PATH] [--smoke]
//
// --smoke: a 30 x 30 model, one run of each figure, no limit on the linearity (CI checks that
// every figure is measured, in seconds). The interpreter defaults to the configured one
// (ZELMAR_PYTHON), as `zelmar solve` uses it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "platform/solve_runner/python_finder.hpp"
#include "shared_types/value.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "transport_bench_python.hpp"

namespace {

namespace fs = std::filesystem;
using zelmar::bench::read_file;
using zelmar::bench::write_file;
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
struct Data {
  int plants = 0, markets = 0;
  std::vector<double> cost, demand, supply;  // cost row-major, plants x markets
};

Data make_data(int plants, int markets) {
  Data d;
  d.plants = plants;
  d.markets = markets;
  std::uint64_t state = 12345;
  auto next = [&](int mod) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(mod)) + 1;
  };
  long long total = 0;
  for (int m = 0; m < markets; ++m) {
    d.demand.push_back(next(20));
    total += static_cast<long long>(d.demand.back());
  }
  const long long share = total * 12 / (10LL * plants) + 1;
  d.supply.assign(static_cast<std::size_t>(plants), static_cast<double>(share));
  for (int p = 0; p < plants; ++p)
    for (int m = 0; m < markets; ++m) d.cost.push_back(next(100));
  return d;
}

std::string whole(double v) { return std::to_string(static_cast<long long>(v)); }

std::string dat_text(const Data& d) {
  std::string s = "P = " + std::to_string(d.plants) + ";\nM = " + std::to_string(d.markets) + ";\n";
  auto list = [&](const std::vector<double>& xs, std::size_t from, std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + whole(xs[from + i]);
    return out + "]";
  };
  s += "demand = " + list(d.demand, 0, d.demand.size()) + ";\n";
  s += "supply = " + list(d.supply, 0, d.supply.size()) + ";\ncost = [";
  for (int p = 0; p < d.plants; ++p) {
    s += p ? ",\n  " : "";
    s += list(d.cost, static_cast<std::size_t>(p) * static_cast<std::size_t>(d.markets),
              static_cast<std::size_t>(d.markets));
  }
  return s + "];\n";
}

void write_doubles(const fs::path& p, const std::vector<double>& xs) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(xs.data()),
            static_cast<std::streamsize>(xs.size() * sizeof(double)));
}

// Runs argv (no shell) with standard output and standard error into files; the exit status and
// the wall time.
struct RunResult {
  int status = -1;
  double seconds = 0;
  double peak_mb = 0;       // the largest process's peak resident memory
  double tree_peak_mb = 0;  // the largest sum over the process and its descendants, sampled
};

// The resident memory of `pid` and of every process below it, in bytes, from /proc.
double tree_resident_bytes(pid_t pid) {
  static const double page = static_cast<double>(::sysconf(_SC_PAGESIZE));
  double total = 0;
  std::vector<pid_t> pending = {pid};
  while (!pending.empty()) {
    const pid_t p = pending.back();
    pending.pop_back();
    std::ifstream statm("/proc/" + std::to_string(p) + "/statm");
    long size = 0, resident = 0;
    if (statm >> size >> resident) total += static_cast<double>(resident) * page;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child = 0; children >> child;) pending.push_back(child);
    }
  }
  return total;
}

RunResult run(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  RunResult r;
  auto t0 = Clock::now();
  if (const pid_t pid = zelmar::bench::spawn_into(argv, out, err); pid != 0) {
    int status = 0;
    rusage ru{};
    // The whole tree's memory every 20 ms while it runs (the host's own memory while its child
    // solves counts), then the exit status and the largest process's peak.
    siginfo_t info{};
    while (true) {
      info.si_pid = 0;
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid)
        break;
      r.tree_peak_mb = std::max(r.tree_peak_mb, tree_resident_bytes(pid) / 1e6);
      ::usleep(20000);
    }
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  }
  r.seconds = seconds_since(t0);
  return r;
}

// The times of one figure over the runs, and its median.
struct Series {
  std::vector<double> runs;
  bool empty() const { return runs.empty(); }
  double median() const {
    if (runs.empty()) return 0.0;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
  }
};

// The median of a / b pair by pair (runs taken in turn), 0 when either is missing.
double ratio(const Series& a, const Series& b) {
  Series r;
  for (std::size_t i = 0; i < std::min(a.runs.size(), b.runs.size()); ++i)
    if (b.runs[i] > 0) r.runs.push_back(a.runs[i] / b.runs[i]);
  return r.median();
}

struct Figures {
  long long nonzeros = 0;
  Series generate, backend;     // in this process
  Series pulp;                  // PuLP's build, in turn with the generation
  Series exports, ref_exports;  // `zelmar solve --out py`: this build, the reference build
  double export_peak_mb = 0, ref_export_peak_mb = 0;
  std::size_t script_bytes = 0;
  bool same_script = true;
  Series solve, ref_solve, bare, highs;
  double solve_peak_mb = 0, ref_solve_peak_mb = 0, bare_peak_mb = 0;  // the largest process
  double solve_tree_mb = 0, ref_solve_tree_mb = 0, bare_tree_mb = 0;  // the process tree
  // Each run's seconds outside linprog (its whole time less the linprog call's, which the
  // script's stats and the bare run report): HiGHS's own time moves by 10 % between runs.
  Series solve_outside, ref_solve_outside, bare_outside;
  std::string solve_note;
};

// `before_each` runs before every repetition (PuLP's build, so that the two are timed side by side
// on a machine whose speed drifts).
void measure_generation(Figures& f, const std::string& dat, int repeat,
                        const std::function<void()>& before_each = {}) {
  for (int r = 0; r < repeat; ++r) {
    if (before_each) before_each();
    auto t0 = Clock::now();
    zelmar::platform::ParsedModel parsed =
        zelmar::platform::parse_model(kModel, std::string_view(dat));
    auto t1 = Clock::now();
    std::string script;
    {
      zelmar::sparse_emitter::SciPyCSCCodeGenerator gen(parsed.ast, parsed.data_dict);
      script = gen.generate_code();
    }
    f.backend.runs.push_back(seconds_since(t1));
    f.generate.runs.push_back(seconds_since(t0));
    f.script_bytes = script.size();
  }
}

void write_model(const Data& d, const fs::path& dir) {
  write_file(dir / "transport.mod", kModel);
  write_file(dir / "transport.dat", dat_text(d));
}

// The size limit the program would take from the memory available at the moment: a shared
// machine's other work must not refuse the model.
const char* kMaxSize = "100000000";

std::vector<std::string> zelmar_args(const std::string& program, const fs::path& dir,
                                     bool export_only) {
  std::vector<std::string> argv = {
      program,      "solve", (dir / "transport.mod").string(), (dir / "transport.dat").string(),
      "--max-size", kMaxSize};
  if (export_only) {
    argv.emplace_back("--out");
    argv.emplace_back("py");
  }
  return argv;
}

// Whether two files hold the same bytes, read a block at a time: the scripts of the larger model
// are half a gigabyte each, and this process's own peak would be every later child's floor (a
// child started by it counts its size in its peak).
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(1 << 20), block_b(1 << 20);
  while (in_a && in_b) {
    in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
    in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin()))
      return false;
  }
  return in_a.eof() && in_b.eof();
}

// `zelmar solve --out py` of this build and of the reference, at the base and the ten times larger
// size, all in turn (the ratio of the sizes is the linearity figure, and the machine's speed
// drifts). A first run of each, not counted, keeps the two builds' scripts to compare their bytes.
void measure_exports(Figures& base, const fs::path& base_dir, Figures& big, const fs::path& big_dir,
                     const std::string& reference, int repeat) {
  auto compare = [&](Figures& f, const fs::path& dir) {
    RunResult e = run(zelmar_args(ZELMAR_CLI, dir, true), dir / "ours.py", dir / "export.err");
    RunResult x =
        run(zelmar_args(reference, dir, true), dir / "reference.py", dir / "reference.err");
    f.same_script =
        e.status == 0 && x.status == 0 && same_bytes(dir / "ours.py", dir / "reference.py");
    std::error_code ec;
    fs::remove(dir / "ours.py", ec);
    fs::remove(dir / "reference.py", ec);
  };
  if (!reference.empty()) {
    compare(base, base_dir);
    compare(big, big_dir);
  }
  auto once = [&](Figures& f, const fs::path& dir) {
    RunResult e = run(zelmar_args(ZELMAR_CLI, dir, true), "/dev/null", dir / "export.err");
    f.exports.runs.push_back(e.seconds);
    f.export_peak_mb = std::max(f.export_peak_mb, e.peak_mb);
    if (reference.empty()) return;
    RunResult x = run(zelmar_args(reference, dir, true), "/dev/null", dir / "reference.err");
    f.ref_exports.runs.push_back(x.seconds);
    f.ref_export_peak_mb = std::max(f.ref_export_peak_mb, x.peak_mb);
  };
  for (int r = 0; r < repeat; ++r) {
    once(base, base_dir);
    once(big, big_dir);
  }
}

// The binary data and the scripts of the interpreter's runs.
void write_run_files(const Data& d, const fs::path& dir) {
  write_doubles(dir / "cost.f64", d.cost);
  write_doubles(dir / "demand.f64", d.demand);
  write_doubles(dir / "supply.f64", d.supply);
  write_file(dir / "bare.py", zelmar::bench::py_bare);
  write_file(dir / "highs.py", zelmar::bench::py_highs_arrays);
  write_file(dir / "pulp_build.py", zelmar::bench::py_pulp_build);
}

// One PuLP build (when PuLP is installed).
void measure_pulp_once(Figures& f, const Data& d, const fs::path& dir, const std::string& python) {
  RunResult pulp = run({python, (dir / "pulp_build.py").string(), dir.string(),
                        std::to_string(d.plants), std::to_string(d.markets)},
                       dir / "pulp.out", dir / "pulp.err");
  std::string pulp_out = read_file(dir / "pulp.out");
  if (pulp.status == 0 && pulp_out.rfind("none", 0) != 0)
    f.pulp.runs.push_back(std::atof(pulp_out.c_str()));
}

std::string first_line(const fs::path& p) {
  const std::string text = read_file(p);
  return text.substr(0, text.find('\n'));
}

// The solve's "time" (the linprog call's seconds) in a result mapping's JSON, or -1.
double linprog_seconds_of_json(const fs::path& p) {
  const std::string json = read_file(p);
  const std::size_t at = json.find("\"time\": ");
  return at == std::string::npos ? -1.0 : std::atof(json.c_str() + at + 8);
}

// The bare run's second line: its linprog call's seconds.
double linprog_seconds_of_bare(const fs::path& p) {
  const std::string text = read_file(p);
  const std::size_t at = text.find('\n');
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 1);
}

void add_outside(Series& outside, const RunResult& r, double linprog_seconds) {
  if (r.status == 0 && linprog_seconds >= 0) outside.runs.push_back(r.seconds - linprog_seconds);
}

// The bare SciPy run, highspy's run (where it is installed), `zelmar solve` and the reference's,
// in turn `repeat` times: on a machine whose speed drifts, taking them side by side keeps their
// ratios meaningful.
void measure_runs(Figures& f, const Data& d, const fs::path& dir, const std::string& python,
                  const std::string& reference, int repeat) {
  const std::string P = std::to_string(d.plants), M = std::to_string(d.markets);
  bool highs = true;
  for (int r = 0; r < repeat; ++r) {
    // The interpreter `zelmar solve` picks first is the configured one; the bench asks for the
    // same through the search order's first place.
    RunResult bare = run({python, (dir / "bare.py").string(), dir.string(), P, M}, dir / "bare.out",
                         dir / "bare.err");
    if (bare.status == 0) f.bare.runs.push_back(bare.seconds);
    f.bare_peak_mb = std::max(f.bare_peak_mb, bare.peak_mb);
    f.bare_tree_mb = std::max(f.bare_tree_mb, bare.tree_peak_mb);
    add_outside(f.bare_outside, bare, linprog_seconds_of_bare(dir / "bare.out"));
    if (highs) {
      RunResult h = run({python, (dir / "highs.py").string(), dir.string(), P, M},
                        dir / "highs.out", dir / "highs.err");
      highs = h.status == 0 && first_line(dir / "highs.out") != "none";
      if (highs) f.highs.runs.push_back(h.seconds);
    }
    RunResult solve =
        run(zelmar_args(ZELMAR_CLI, dir, false), dir / "solve.json", dir / "solve.err");
    if (solve.status == 0) f.solve.runs.push_back(solve.seconds);
    f.solve_peak_mb = std::max(f.solve_peak_mb, solve.peak_mb);
    f.solve_tree_mb = std::max(f.solve_tree_mb, solve.tree_peak_mb);
    add_outside(f.solve_outside, solve, linprog_seconds_of_json(dir / "solve.json"));
    if (!reference.empty()) {
      RunResult x =
          run(zelmar_args(reference, dir, false), dir / "reference.json", dir / "reference.err");
      if (x.status == 0) f.ref_solve.runs.push_back(x.seconds);
      f.ref_solve_peak_mb = std::max(f.ref_solve_peak_mb, x.peak_mb);
      f.ref_solve_tree_mb = std::max(f.ref_solve_tree_mb, x.tree_peak_mb);
      add_outside(f.ref_solve_outside, x, linprog_seconds_of_json(dir / "reference.json"));
    }
  }
  std::string json = read_file(dir / "solve.json");
  std::size_t at = json.find("\"objective_value\": ");
  f.solve_note = "objective " +
                 (at == std::string::npos ? std::string("?")
                                          : json.substr(at + 19, json.find(',', at) - at - 19)) +
                 ", bare " + first_line(dir / "bare.out");
  if (!f.highs.empty()) f.solve_note += ", highspy " + first_line(dir / "highs.out");
}

void print(const char* label, int plants, int markets, const Figures& f) {
  std::printf("%-5s %4d x %-6d nnz %9lld  generation %7.3f s (back end %7.3f s), script %7.1f MB\n",
              label, plants, markets, f.nonzeros, f.generate.median(), f.backend.median(),
              static_cast<double>(f.script_bytes) / 1e6);
  std::printf("      zelmar solve --out py %7.3f s, peak memory %7.1f MB", f.exports.median(),
              f.export_peak_mb);
  if (!f.ref_exports.empty())
    std::printf("  | reference %7.3f s, %7.1f MB | ratio %5.2f time, %5.2f memory, script %s",
                f.ref_exports.median(), f.ref_export_peak_mb, ratio(f.exports, f.ref_exports),
                f.ref_export_peak_mb > 0 ? f.export_peak_mb / f.ref_export_peak_mb : 0.0,
                f.same_script ? "identical" : "DIFFERS");
  std::printf("\n");
  if (!f.pulp.empty())
    std::printf("      PuLP build %7.3f s = %5.1fx generation\n", f.pulp.median(),
                ratio(f.pulp, f.generate));
  if (f.solve.empty() && f.bare.empty()) return;
  std::printf("      zelmar solve %7.3f s, %7.1f MB", f.solve.median(), f.solve_peak_mb);
  if (!f.ref_solve.empty())
    std::printf("  | reference %7.3f s, %7.1f MB | ratio %5.2f time, %5.2f memory",
                f.ref_solve.median(), f.ref_solve_peak_mb, ratio(f.solve, f.ref_solve),
                f.ref_solve_peak_mb > 0 ? f.solve_peak_mb / f.ref_solve_peak_mb : 0.0);
  std::printf("\n      bare SciPy %7.3f s, %7.1f MB | zelmar solve / bare %5.2f time, %5.2f memory",
              f.bare.median(), f.bare_peak_mb, ratio(f.solve, f.bare),
              f.bare_peak_mb > 0 ? f.solve_peak_mb / f.bare_peak_mb : 0.0);
  std::printf("\n      process tree peak: zelmar solve %7.1f MB", f.solve_tree_mb);
  if (!f.ref_solve.empty()) std::printf(", reference %7.1f MB", f.ref_solve_tree_mb);
  std::printf(", bare %7.1f MB | zelmar solve / bare %5.2f", f.bare_tree_mb,
              f.bare_tree_mb > 0 ? f.solve_tree_mb / f.bare_tree_mb : 0.0);
  std::printf("\n      outside linprog: zelmar solve %6.2f s", f.solve_outside.median());
  if (!f.ref_solve_outside.empty())
    std::printf(", reference %6.2f s (ratio %5.2f)", f.ref_solve_outside.median(),
                ratio(f.solve_outside, f.ref_solve_outside));
  std::printf(", bare %6.2f s", f.bare_outside.median());
  if (!f.highs.empty())
    std::printf("\n      highspy %7.3f s | zelmar solve / highspy %5.2f", f.highs.median(),
                ratio(f.solve, f.highs));
  std::printf("\n      (%s)\n", f.solve_note.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int plants = 707, markets = 707, repeat = 3;
  bool solve = true, smoke = false;
  std::string python, reference;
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
    else if (a.rfind("--reference=", 0) == 0)
      reference = value("--reference=");
    else if (a == "--no-solve")
      solve = false;
    else if (a == "--smoke")
      smoke = true;
    else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  if (smoke) plants = markets = 30, repeat = 1;
  if (!reference.empty() && ::access(reference.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no program to run at --reference=%s\n", reference.c_str());
    return 2;
  }
  if (python.empty()) python = zelmar::platform::detail::python_candidates(std::nullopt).front();
  std::printf("interpreter %s\n", python.c_str());
  if (!reference.empty()) std::printf("reference %s\n", reference.c_str());

  // The children first, while this process is small (a child started by it counts its size in
  // its peak): the program's exports, then the solves; then generation in this process.
  Data base_data = make_data(plants, markets);
  Data big_data = make_data(plants, markets * 10);
  Figures base, big;
  base.nonzeros = 2LL * plants * markets;
  big.nonzeros = 10 * base.nonzeros;
  fs::path dir = fs::temp_directory_path() / ("transport_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir / "base");
  fs::create_directories(dir / "big");
  write_model(base_data, dir / "base");
  write_model(big_data, dir / "big");
  measure_exports(base, dir / "base", big, dir / "big", reference, repeat);
  if (solve) {
    write_run_files(base_data, dir / "base");
    write_run_files(big_data, dir / "big");
  }
  if (solve) {
    measure_runs(base, base_data, dir / "base", python, reference, repeat);
    measure_runs(big, big_data, dir / "big", python, reference, repeat);
  }
  std::function<void()> pulp_beside;
  if (solve) pulp_beside = [&] { measure_pulp_once(base, base_data, dir / "base", python); };
  measure_generation(base, dat_text(base_data), repeat, pulp_beside);
  measure_generation(big, dat_text(big_data), repeat);
  std::error_code ec;
  fs::remove_all(dir, ec);

  print("base", plants, markets, base);
  print("10x", plants, markets * 10, big);
  // Linearity is judged on fresh processes (`--out py`): in this process the base size runs on
  // memory the allocator already holds, the ten times larger model mostly on fresh pages.
  const double linear = ratio(big.exports, base.exports);
  std::printf("generation 10x / base: --out py %.2f (limit 11%s), in process %.2f\n", linear,
              smoke ? ", not held at the smoke size" : "", ratio(big.generate, base.generate));
  const bool same = base.same_script && big.same_script;
  if (!same) std::printf("the reference's --out py script differs from this build's\n");
  const bool measured = !base.exports.empty() && !big.exports.empty() &&
                        (!solve || (!base.solve.empty() && !big.solve.empty()));
  if (!measured) std::printf("a figure could not be measured (a run failed)\n");
  return same && measured && (smoke || linear <= 11.0) ? 0 : 1;
}
