/*
 * Turns an expanded model into JSON, hands it to a Python oracle through a temporary file, and
 * reads the last status object from its output. Rationals cross in both directions as text, so no
 * value is rounded to a double on the way. A SKIP answer comes back as a result, while a failed
 * run or unreadable output throws.
 */
#include "pattern_oracle.hpp"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/files.hpp"
#include "support/run_program.hpp"

namespace zelmar_random {

namespace {

using nlohmann::json;

std::string text(const Rational& r) {
  return std::to_string(r.num()) + "/" + std::to_string(r.den());
}

Rational parse(const std::string& s) {
  std::size_t slash = s.find('/');
  // A text without a slash is a whole number: "5" gives 5, "-3/2" gives -3 over 2.
  if (slash == std::string::npos) return Rational(std::stoll(s));
  return Rational(std::stoll(s.substr(0, slash)), std::stoll(s.substr(slash + 1)));
}

json lin_json(const std::map<int, Rational>& coef, const Rational& c) {
  json j = {{"coef", json::object()}, {"c", text(c)}};
  // JSON keys are strings, so column 3 becomes "3", its position in the "columns" array.
  for (const auto& [col, a] : coef) j["coef"][std::to_string(col)] = text(a);
  return j;
}

json tree_json(const CondTree& t) {
  // Indexed by CondTree::Kind, so the order must match that enum: Imp is 4 and gives "imp".
  static const char* kinds[] = {"leaf", "and", "or", "not", "imp", "eq", "ne", "count"};
  json j = lin_json(t.coef, t.c);
  j["kind"] = kinds[t.kind];
  j["op"] = t.op;
  j["kids"] = json::array();
  for (const CondTree& k : t.kids) j["kids"].push_back(tree_json(k));
  j["weights"] = json::array();
  for (const Rational& w : t.weights) j["weights"].push_back(text(w));
  return j;
}

}  // namespace

std::string pattern_oracle_input(const Expanded& x) {
  json j;
  j["columns"] = json::array();
  // The order must stay that of x.columns, since coefficients refer to columns by position; an
  // open side is written as null.
  for (const Column& c : x.columns)
    j["columns"].push_back({{"integer", c.integer},
                            {"lo", c.lo ? json(text(*c.lo)) : json()},
                            {"hi", c.hi ? json(text(*c.hi)) : json()}});
  j["rows"] = json::array();
  for (const Row& r : x.rows) {
    json row = lin_json(r.coef, r.c);
    row["op"] = r.op;
    j["rows"].push_back(row);
  }
  j["conds"] = json::array();
  for (const CondTree& t : x.conds) j["conds"].push_back(tree_json(t));
  j["has_objective"] = x.has_objective;
  j["maximize"] = x.maximize;
  j["objective"] = lin_json(x.objective.coef, x.objective.c);
  j["objective_conditions"] = json::array();
  for (const auto& [w, t] : x.objective_conditions)
    j["objective_conditions"].push_back(json::array({text(w), tree_json(t)}));
  return j.dump();
}

PatternResult pattern_oracle(const Expanded& x, const std::string& python) {
  PatternResult out;
  char path_template[] = "/tmp/zelmar_pattern_XXXXXX";
  int fd = mkstemp(path_template);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // mkstemp has already created the file under a unique name; only the name is needed from here
  // on.
  close(fd);
  std::filesystem::path input = path_template;
  zelmar::testing::write_file(input, pattern_oracle_input(x));
  zelmar::testing::RunOptions options;
  options.timeout_seconds = 600;
  zelmar::testing::ProgramRun run =
      zelmar::testing::run_program({python, ZELMAR_PATTERN_ORACLE, input.string()}, options);
  // With an error code, a failed removal does not throw and the answer is still read.
  std::error_code ec;
  std::filesystem::remove(input, ec);
  // HiGHS may print lines of its own before the answer, the last line.
  std::size_t last = run.out.rfind("{\"status\"");
  // With exceptions off, malformed text gives a discarded value, which the is_object test below
  // rejects.
  json r = json::parse(last == std::string::npos ? run.out : run.out.substr(last), nullptr, false);
  if (run.exit_code != 0 || !r.is_object())
    throw std::runtime_error("the pattern oracle failed: " + run.err.substr(0, 2000));
  std::string status = r.value("status", std::string());
  if (status == "SKIP") {
    // out.status is still its initial Skip here.
    out.reason = r.value("reason", std::string());
    return out;
  }
  if (status == "INFEASIBLE") out.status = PatternResult::Infeasible;
  if (status == "UNBOUNDED") out.status = PatternResult::Unbounded;
  if (status == "OPTIMAL") {
    out.status = PatternResult::Optimal;
    out.optimum = parse(r["objective"].get<std::string>());
    for (const auto& v : r["point"]) out.point.push_back(parse(v.get<std::string>()));
  }
  return out;
}

}  // namespace zelmar_random
