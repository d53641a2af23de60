// Best-effort bounds of a variable named by text, for sizing big-M constants: the column's own
// bounds entry first, then what constraints recorded for the name, then for its base name.
#include <optional>
#include <string>
#include <string_view>

#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

bool ascii_letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool ascii_digit(char ch) { return ch >= '0' && ch <= '9'; }

// The base name of `vname` under the pattern ^([A-Za-z][A-Za-z0-9]*)(?:_.*)?$ as Python's re reads
// it: "." stops at a line feed, and "$" also matches just before a final line feed.
std::optional<std::string> base_name(std::string_view vname) {
  if (vname.empty() || !ascii_letter(vname[0])) return std::nullopt;
  std::size_t run = 1;
  while (run < vname.size() && (ascii_letter(vname[run]) || ascii_digit(vname[run]))) ++run;
  auto at_end = [&](std::size_t pos) {
    return pos == vname.size() || (pos + 1 == vname.size() && vname[pos] == '\n');
  };
  if (at_end(run)) return std::string(vname.substr(0, run));
  if (vname[run] != '_') return std::nullopt;
  std::size_t pos = run + 1;
  while (pos < vname.size() && vname[pos] != '\n') ++pos;
  if (!at_end(pos)) return std::nullopt;
  return std::string(vname.substr(0, run));
}

Value recorded(const std::optional<CollectedBounds>& collected, const std::string& key) {
  if (!collected) return Value();
  const double* v = collected->find(key);
  return v ? Value(*v) : Value();
}

}  // namespace

Interval SciPyCSCCodeGenerator::_infer_var_bounds(const std::string& vname) {
  if (const std::int64_t* pos = var_indices.find(vname)) {
    if (*pos >= 0 && static_cast<std::size_t>(*pos) < bounds.size()) {
      const BoundPair& entry = bounds[static_cast<std::size_t>(*pos)];
      return {entry.lower, entry.upper};
    }
  }
  Value lower = recorded(_collected_lbs, vname);
  Value upper = recorded(_collected_ubs, vname);
  if (!lower.is_none() || !upper.is_none()) return {lower, upper};
  if (std::optional<std::string> base = base_name(vname)) {
    lower = recorded(_collected_lbs, *base);
    upper = recorded(_collected_ubs, *base);
    if (!lower.is_none() || !upper.is_none()) return {lower, upper};
  }
  return {Value(), Value()};
}

}  // namespace zelmar::sparse_emitter
