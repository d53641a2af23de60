// The lines after the solver block: the checks and searches that the model's answer needs (the
// definitions of python/ that they call, each once, under a heading), then the lines that call
// them on the script's names and the model's rows. python/integrality_check.py,
// assumed_bound_search.py and margin_check.py say what each does and why.
//
// The lines stand after the block's last line; a runner handed the program as data runs them with
// the block (LoweredProgram::block), on the same names.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared_types/numeric_rules.hpp"
#include "shared_types/pytext.hpp"
#include "shared_types/script_helpers.hpp"
#include "sparse_emitter/solver_block_text.hpp"
#include "sparse_emitter/sparse_emitter.hpp"
#include "sparse_emitter_python.hpp"

namespace zelmar::sparse_emitter {

namespace {

// The names of the script that the lines after the block read: no helper may bind them.
constexpr std::string_view kScriptNames[] = {"results",
                                             "res",
                                             "c",
                                             "A_ub",
                                             "b_ub",
                                             "A_eq",
                                             "b_eq",
                                             "bounds",
                                             "integrality",
                                             "highs_options",
                                             "var_names",
                                             "sense",
                                             "objective_offset",
                                             "results_container",
                                             "np",
                                             "time",
                                             "linprog",
                                             "csr_matrix",
                                             "scipy"};

// The constraints that the rows of a check name, each once in the order first named, for the
// Python list that a check reads them from by index ("the model" for rows outside any).
class PlaceList {
 public:
  // The index of `context` in the list, added where it is new.
  std::size_t add(const std::string& context) {
    const auto [it, added] = index_.try_emplace(context, places_.size());
    if (added) places_.push_back(context);
    return it->second;
  }
  // The list as Python text.
  std::string text() const {
    std::string where = "[";
    for (const std::string& place : places_) {
      if (where.size() > 1) where += ", ";
      where += py_repr(Value(place.empty() ? std::string("the model") : place));
    }
    return where + "]";
  }

 private:
  std::vector<std::string> places_;
  std::unordered_map<std::string, std::size_t> index_;
};

const ScriptHelpers& helpers() {
  static const std::vector<std::string_view> imports(kScriptImports.begin(), kScriptImports.end());
  static const ScriptHelpers table = [] {
    ScriptHelpers made(family_modules(python::embedded_modules), imports, kScriptNames);
    made.check_apart_from_model_names();
    return made;
  }();
  return table;
}

// The call lines, each naming the helper it calls (the entries of the helpers' text).
class Calls {
 public:
  // `name` as the call line writes it, noted as an entry.
  std::string call(std::string_view name) {
    entries_.push_back(name);
    return std::string(name);
  }
  void line(std::string text) { lines_.push_back(std::move(text)); }
  const std::vector<std::string_view>& entries() const { return entries_; }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string_view> entries_;
  std::vector<std::string> lines_;
};

// A helper's line as a block line: its indentation as levels of four spaces, the text keeping
// any spaces beyond whole levels (a continuation line aligned under a bracket).
SolverBlockLine block_line(std::string text) {
  std::size_t spaces = 0;
  while (spaces < text.size() && text[spaces] == ' ') ++spaces;
  if (spaces == text.size()) return {0, std::string()};
  return {static_cast<int>(spaces / 4), text.substr(spaces - spaces % 4)};
}

}  // namespace

std::vector<SolverBlockLine> solver_block_helper_lines(std::span<const std::string_view> calls,
                                                       std::vector<bool>& written) {
  std::vector<SolverBlockLine> out;
  std::vector<std::string> definitions = helpers().lines(calls, written);
  if (definitions.empty()) return out;
  out.push_back({0, std::string()});
  out.push_back({0,
                 "# zelmar's functions that the solver block below calls: to solve again where "
                 "HiGHS's answer"});
  out.push_back({0,
                 "# is none, to say how the answer was found, and to print each column's name so "
                 "that no name"});
  out.push_back({0, "# can write a line of its own."});
  out.push_back({0, std::string()});
  for (std::string& text : definitions) out.push_back(block_line(std::move(text)));
  return out;
}

std::vector<SolverBlockLine> checks_after_solve_lines(const SciPyCSCCodeGenerator& gen,
                                                      bool any_integral,
                                                      std::vector<bool>& written) {
  const auto& assumed = gen._assumed_big_m_rows;
  const auto& margins = gen._margin_rows;
  const bool assumed_search = any_integral && !assumed.empty();
  // A mixed-integer optimum is checked wherever a row may break at whole values: every model but
  // one whose rows are all exact there (rows_exact_at_whole_values), or that has tie rows. A
  // column within HiGHS's integrality tolerance moves a row by that tolerance times its
  // coefficient, and beside coefficients of mixed magnitude HiGHS's tolerance on the rows it
  // scales lets a row break there. Models whose conditions rest on an assumed bound get the
  // search over those instead.
  const bool whole_check = any_integral && assumed.empty() &&
                           (gen._rows_may_break_at_whole_values || !gen._tie_rows.empty());
  if (!assumed_search && !whole_check && margins.empty()) return {};
  Calls calls;
  const std::string& R = gen.results_varname;
  auto program = [&calls, any_integral] {
    return calls.call("Program") + "(c, A_ub, b_ub, A_eq, b_eq, bounds, integrality, " +
           (any_integral ? "highs_options" : "{}") + ", var_names, sense, objective_offset)";
  };
  if (assumed_search) {
    // (row, 0/1 column that relaxes it, index of its constraint among the places).
    PlaceList places;
    std::string rows = "[";
    for (const auto& entry : assumed) {
      const std::size_t at = places.add(entry.context);
      if (rows.size() > 1) rows += ", ";
      rows += "(" + std::to_string(entry.row) + ", " + std::to_string(entry.flag) + ", " +
              std::to_string(at) + ")";
    }
    rows += "]";
    calls.line(calls.call("search_past_assumed_bounds") + "(" + R + ", res, " + program() + ", " +
               rows + ", " + places.text() + ")");
  }
  if (whole_check) {
    // The big-M rows whose M may swallow their condition's steps, as (row, 0/1 column, its value
    // where the row states the condition, the condition's threshold then); a model without any
    // carries none of their lines.
    std::string ties;
    if (!gen._tie_rows.empty()) {
      ties = ", " + calls.call("TieRows") + "([";
      bool first = true;
      for (const auto& tie : gen._tie_rows) {
        if (!first) ties += ", ";
        first = false;
        ties += "(" + std::to_string(tie.row) + ", " + std::to_string(tie.column) + ", " +
                std::to_string(tie.value) + ", " + py_float_repr(tie.threshold) + ")";
      }
      ties += "])";
    }
    calls.line(calls.call("check_at_whole_values") + "(" + R + ", res, " + program() + ties + ")");
  }
  if (!margins.empty()) {
    // (row, margin, index of its constraint among the places).
    PlaceList places;
    std::string rows = "[";
    for (const auto& entry : margins) {
      const std::size_t at = places.add(entry.context);
      if (rows.size() > 1) rows += ", ";
      rows += "(" + std::to_string(entry.row) + ", " + py_float_repr(entry.margin) + ", " +
              std::to_string(at) + ")";
    }
    rows += "]";
    calls.line(calls.call("check_margins") + "(" + R + ", " + program() + ", " + rows + ", " +
               places.text() + ")");
  }
  std::vector<SolverBlockLine> out;
  out.push_back({0, std::string()});
  out.push_back({0,
                 "# zelmar's checks after the solve: what the lines at the end call to check "
                 "the answer"});
  out.push_back({0, "# above and to search again where it does not hold."});
  out.push_back({0, std::string()});
  for (std::string& text : helpers().lines(calls.entries(), written))
    out.push_back(block_line(text));
  out.push_back({0, std::string()});
  for (std::string& text : calls.lines()) out.push_back({0, std::move(text)});
  return out;
}

bool rows_exact_at_whole_values(const std::vector<std::int64_t>& rows,
                                const std::vector<std::int64_t>& cols,
                                const std::vector<double>& data, const std::vector<double>& side,
                                const std::vector<int>& integrality) {
  auto whole = [](double v) { return std::isfinite(v) && std::floor(v) == v; };
  for (double v : side)
    if (!whole(v)) return false;
  constexpr double reach = rules::INTEGRALITY_SLIP_SHARE / rules::HIGHS_INTEGRALITY_TOLERANCE;
  std::vector<double> sum(side.size(), 0.0);
  for (std::size_t k = 0; k < data.size(); ++k) {
    const auto j = static_cast<std::size_t>(cols[k]);
    if ((j < integrality.size() && !integrality[j]) || !whole(data[k])) return false;
    double& s = sum[static_cast<std::size_t>(rows[k])];
    s += std::fabs(data[k]);
    if (s > reach) return false;
  }
  return true;
}

}  // namespace zelmar::sparse_emitter
