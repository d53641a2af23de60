// The expectations a model of tests/e2e/models states in its header comment:
//
//   // expect: status=OPTIMAL objective=9
//   // expect-solution: x_1=2 y=0.5 flow[('s', 'a')]=3
//   // expect-error: text the error output must contain
//   // expect-within-gap: why the solvers may stop within their default relative MIP gap
//   // derivation: enumeration of every integer point (oracles/enumerated_small.py)
//
// The derivation says how the expected status and objective were found: "enumeration",
// "restatement" (in PuLP) or "by hand", each checked in CI by the oracle of the same kind that
// tests/e2e/oracles registers under the model's file stem.
//
// A model that expects its answer within the gap may be answered with a point other than the
// optimum where the result's message says that the point is not proven optimal and names the
// best bound the solver proved: the optimum must lie between that bound and the point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"

namespace zelmar::e2e {

namespace fs = std::filesystem;

struct Expectation {
  std::optional<std::string> status;
  std::optional<double> objective;
  std::vector<std::pair<std::string, double>> solution;
  std::optional<std::string> error;
  std::optional<std::string> derivation;
  // Whether the answer may stop within the solvers' default relative MIP gap.
  bool within_gap = false;
};

inline std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// "name=value name=value ...": a name may hold spaces (tuple indices); a value is a number and
// ends at the next blank.
inline std::vector<std::pair<std::string, std::string>> assignments(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t pos = 0;
  while (true) {
    std::size_t eq = text.find('=', pos);
    if (eq == std::string::npos) break;
    std::string key = trim(text.substr(pos, eq - pos));
    std::size_t end = text.find_first_of(" \t", eq + 1);
    if (end == std::string::npos) end = text.size();
    out.emplace_back(key, text.substr(eq + 1, end - eq - 1));
    pos = end;
  }
  return out;
}

inline Expectation expectation_of(const fs::path& mod) {
  Expectation e;
  std::istringstream in(testing::read_file(mod));
  std::string line;
  auto after = [&](const std::string& prefix) -> std::optional<std::string> {
    if (line.rfind(prefix, 0) != 0) return std::nullopt;
    return trim(line.substr(prefix.size()));
  };
  while (std::getline(in, line)) {
    if (auto rest = after("// expect:")) {
      for (const auto& [k, v] : assignments(*rest)) {
        if (k == "status") e.status = v;
        if (k == "objective") e.objective = std::stod(v);
      }
    } else if (auto sol = after("// expect-solution:")) {
      for (const auto& [k, v] : assignments(*sol)) e.solution.emplace_back(k, std::stod(v));
    } else if (auto err = after("// expect-error:")) {
      e.error = *err;
    } else if (after("// expect-within-gap:")) {
      e.within_gap = true;
    } else if (auto how = after("// derivation:")) {
      e.derivation = *how;
    }
  }
  return e;
}

// Within 1e-6, relative to the value once it exceeds 1 in magnitude.
inline bool close_to(double got, double expected) {
  return std::fabs(got - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

// Whether the objective of `result` (a number) agrees with the expected optimum: close to it, or,
// where `within_gap`, a point the result's message says is not proven optimal, with the best
// bound it names on the other side of the optimum (each within close_to's tolerance).
inline bool objective_agrees(const nlohmann::json& result, double expected, bool within_gap) {
  const double got = result["objective_value"].get<double>();
  if (close_to(got, expected)) return true;
  if (!within_gap || !result.contains("message") || !result["message"].is_string()) return false;
  const std::string message = result["message"];
  const std::string said = "Not proven optimal: ";
  const std::string named = "The best bound on the objective is ";
  const std::size_t at = message.find(named);
  if (message.find(said) == std::string::npos || at == std::string::npos) return false;
  const double bound = std::strtod(message.c_str() + at + named.size(), nullptr);
  const double slack = 1e-6 * std::max(1.0, std::fabs(expected));
  return std::min(got, bound) - slack <= expected && expected <= std::max(got, bound) + slack;
}

// The stems of the models, sorted.
inline std::vector<std::string> model_stems(const fs::path& dir) {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".mod") stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

// A stem as a test name: letters and digits, the rest '_'.
inline std::string test_name(std::string stem) {
  for (char& ch : stem)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return stem;
}

}  // namespace zelmar::e2e
