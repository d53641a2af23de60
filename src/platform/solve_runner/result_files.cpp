#include "platform/solve_runner/result_files.hpp"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/text_file.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform::detail {

Value result_value(const Value& outcome, const std::string& outcome_path) {
  Value value = outcome.get(Value("value"));
  Value count = outcome.get(Value("solution"));
  if (count.is_none()) return value;
  if (!count.is_int() || count.as_int() < 1 || !value.is_dict() || !value.has(Value("solution")))
    throw RuntimeError("the solver script's result could not be read back (bad outcome)");
  const auto n = static_cast<std::size_t>(count.as_int());
  const std::string names = read_file_bytes(outcome_path + ".names");
  const std::string values = read_file_bytes(outcome_path + ".values");
  if (values.size() != n * sizeof(double))
    throw RuntimeError("the solver script's result could not be read back (solution values)");
  // Names that are the keys of one Python dict are distinct; others (the columns' names) may
  // repeat, and then the later value goes in the first place, as in a dict.
  const bool distinct = outcome.get(Value("distinct")).truthy();
  std::vector<std::pair<Value, Value>> entries;
  entries.reserve(n);
  std::size_t start = 0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t end = k + 1 < n ? names.find('\n', start) : names.size();
    if (end == std::string::npos)
      throw RuntimeError("the solver script's result could not be read back (solution names)");
    double x;
    std::memcpy(&x, values.data() + k * sizeof(double), sizeof(double));
    entries.emplace_back(Value(std::string_view(names).substr(start, end - start)), Value(x));
    start = end + 1;
  }
  auto solution = Dict::make();
  if (distinct) {
    solution->assign_unique(std::move(entries));
  } else {
    solution->reserve(entries.size());
    for (auto& [name, x] : entries) solution->set(name, std::move(x));
  }
  value.set(Value("solution"), Value(solution));
  return value;
}

}  // namespace zelmar::platform::detail
