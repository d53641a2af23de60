#include "sparse_emitter/size_limits.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "shared_types/errors.hpp"
#include "shared_types/work_stop.hpp"
#include "sparse_emitter/constraint_build_state.hpp"
#include "sparse_emitter/eval_support.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::optional<std::uint64_t> read_number(const char* path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  try {
    return std::stoull(word);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> meminfo_available() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    std::uint64_t kib = 0;
    if (fields >> kib) return kib * 1024;
  }
  return std::nullopt;
}

// What the control group (v2, else v1) still allows, in bytes.
std::optional<std::uint64_t> cgroup_room() {
  auto room = [](std::optional<std::uint64_t> limit, std::optional<std::uint64_t> used) {
    if (!limit) return std::optional<std::uint64_t>();
    std::uint64_t u = used.value_or(0);
    return std::optional<std::uint64_t>(*limit > u ? *limit - u : 0);
  };
  if (auto r = room(read_number("/sys/fs/cgroup/memory.max"),
                    read_number("/sys/fs/cgroup/memory.current")))
    return r;
  auto v1 = room(read_number("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
                 read_number("/sys/fs/cgroup/memory/memory.usage_in_bytes"));
  // v1 reports "no limit" as a number near 2^63.
  if (v1 && *v1 < (std::uint64_t{1} << 62)) return v1;
  return std::nullopt;
}

std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kUnlimited / a) return kUnlimited;
  return a * b;
}

std::string limit_note(const SizeLimits& limits) {
  if (limits.from_memory)
    return " (the limit follows the memory this machine has available; where it really has "
           "more, `zelmar solve --max-size N` raises it)";
  return " (the limit set for this run)";
}

std::string memory_text(std::uint64_t bytes) {
  char text[32];
  if (bytes < (std::uint64_t{1} << 30))
    std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes >> 20));
  else
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
  return text;
}

// What `columns`, `rows` and `nonzeros` need by the estimate the limits use.
std::uint64_t memory_need(const SizeLimits& limits, std::uint64_t columns, std::uint64_t rows,
                          std::uint64_t nonzeros) {
  const bool m = limits.measured_estimate;
  std::uint64_t need = saturating_times(columns, m ? MEASURED_BYTES_PER_COLUMN : BYTES_PER_ELEMENT);
  const std::uint64_t more[] = {
      saturating_times(rows, m ? MEASURED_BYTES_PER_ROW : BYTES_PER_ELEMENT),
      saturating_times(nonzeros, m ? MEASURED_BYTES_PER_NONZERO : BYTES_PER_NONZERO)};
  for (std::uint64_t b : more) need = need > kUnlimited - b ? kUnlimited : need + b;
  return need;
}

// The end of a message about memory: what the machine has, and what the limits allow.
std::string memory_note(const SizeLimits& limits) {
  return ", more than the " + memory_text(limits.memory_budget) + " this machine has available" +
         (limits.measured_estimate
              ? std::string(" (--max-size raises the limits of the counts, not the memory)")
              : limit_note(limits));
}

std::string context_of(const SciPyCSCCodeGenerator& gen) {
  return gen._expansion_context.empty() ? "the model" : gen._expansion_context;
}

[[noreturn]] void too_large(const std::string& what, std::optional<int> lineno = std::nullopt) {
  throw SemanticError("Model too large: " + what, lineno);
}

std::string range_text(SciPyCSCCodeGenerator& gen, const Value& range) {
  try {
    const std::string t = node_type(range);
    if (t == "range_specifier")
      return gen._emit_symbolic_expr(range.at("start")) + ".." +
             gen._emit_symbolic_expr(range.at("end"));
    if (range.has("name")) return printed(range.at("name"));
  } catch (const std::exception&) {
  }
  return "...";
}

}  // namespace

SizeLimits SizeLimits::for_size(std::uint64_t elements, bool from_memory) {
  const std::uint64_t n = std::max<std::uint64_t>(elements, 1);
  return {n, n, std::max(MIN_EXPANSION_STEPS, saturating_times(n, 4)), from_memory};
}

std::uint64_t available_memory_bytes() {
  std::uint64_t room = kUnlimited;
  if (auto m = meminfo_available()) room = std::min(room, *m);
  if (auto c = cgroup_room()) room = std::min(room, *c);
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    room = std::min<std::uint64_t>(room, as.rlim_cur);
  if (room == kUnlimited) {
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long page = ::sysconf(_SC_PAGESIZE);
    room =
        pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * page : (std::uint64_t{4} << 30);
  }
  return room;
}

SizeLimits raised_size_limits(std::uint64_t elements) {
  SizeLimits limits = SizeLimits::for_size(elements);
  limits.memory_budget = available_memory_bytes();
  limits.measured_estimate = true;
  return limits;
}

SizeLimits default_size_limits() {
  const std::uint64_t memory = available_memory_bytes();
  SizeLimits limits = SizeLimits::for_size(memory / BYTES_PER_ELEMENT, true);
  limits.memory_budget = memory;
  return limits;
}

void count_expansion_steps(SciPyCSCCodeGenerator& gen, std::uint64_t steps) {
  poll_stop();
  gen._expansion_steps += steps;
  if (gen._expansion_steps <= gen.size_limits.max_expansion_steps) return;
  too_large("expanding " + context_of(gen) + " takes more than " +
            std::to_string(gen.size_limits.max_expansion_steps) +
            " loop steps (combinations of loop values, counted over the whole model)" +
            limit_note(gen.size_limits));
}

void check_range_size(SciPyCSCCodeGenerator& gen, std::uint64_t count, std::int64_t start,
                      std::int64_t end) {
  const std::uint64_t left = gen.size_limits.max_expansion_steps -
                             std::min(gen._expansion_steps, gen.size_limits.max_expansion_steps);
  if (count <= left) return;
  too_large("the range " + std::to_string(start) + ".." + std::to_string(end) + " in " +
            context_of(gen) + " has " + std::to_string(count) +
            " values, more than the loop steps still allowed (" + std::to_string(left) + " of " +
            std::to_string(gen.size_limits.max_expansion_steps) + ")" +
            limit_note(gen.size_limits));
}

namespace {

// SemanticError unless the memory budget holds the columns (the count check passed).
void check_columns_memory(const SciPyCSCCodeGenerator& gen, std::uint64_t existing,
                          std::uint64_t more, const Value& decl, const std::string& shape) {
  const SizeLimits& limits = gen.size_limits;
  if (limits.memory_budget == 0) return;
  const std::uint64_t columns = existing > kUnlimited - more ? kUnlimited : existing + more;
  const std::uint64_t need = memory_need(limits, columns, 0, 0);
  if (need <= limits.memory_budget) return;
  std::optional<int> lineno;
  if (Value line = decl.get("lineno"); line.is_int()) lineno = static_cast<int>(line.as_int());
  std::string what = "decision variable '" + printed(decl.get("name")) + "' has " +
                     std::to_string(more) + " columns (" + shape + ")";
  if (existing > 0) what += ", after " + std::to_string(existing) + " columns before it";
  too_large(what + ", which need about " + memory_text(need) + " to generate and solve" +
                memory_note(limits),
            lineno);
}

}  // namespace

void check_new_columns(const SciPyCSCCodeGenerator& gen, std::uint64_t existing, std::uint64_t more,
                       const Value& decl, const std::string& shape) {
  const std::uint64_t limit = gen.size_limits.max_columns;
  if (more <= limit && existing <= limit - more) {
    check_columns_memory(gen, existing, more, decl, shape);
    return;
  }
  std::optional<int> lineno;
  if (Value line = decl.get("lineno"); line.is_int()) lineno = static_cast<int>(line.as_int());
  std::string what =
      "decision variable '" + printed(decl.get("name")) + "' has " +
      (more == kUnlimited ? std::string("more than 18446744073709551615") : std::to_string(more)) +
      " columns (" + shape + ")";
  if (existing > 0) what += ", after " + std::to_string(existing) + " columns before it";
  too_large(what + ", more than the limit of " + std::to_string(limit) + " columns" +
                limit_note(gen.size_limits),
            lineno);
}

void check_build_size(const SciPyCSCCodeGenerator& gen, const ConstraintBuildState& build) {
  const SizeLimits& limits = gen.size_limits;
  const std::uint64_t rows = build.b_eq.size() + build.b_ub.size();
  if (rows > limits.max_rows)
    too_large(context_of(gen) + " makes more than " + std::to_string(limits.max_rows) +
              " constraint rows" + limit_note(limits));
  if (gen.var_names.size() > limits.max_columns)
    too_large(context_of(gen) + " makes the model exceed " + std::to_string(limits.max_columns) +
              " columns with its auxiliary 0/1 columns" + limit_note(limits));
  if (limits.memory_budget == 0) return;
  const std::uint64_t columns = gen.var_names.size();
  const std::uint64_t nonzeros = build.A_eq_data.size() + build.A_ub_data.size();
  const std::uint64_t need = memory_need(limits, columns, rows, nonzeros);
  if (need <= limits.memory_budget) return;
  too_large(context_of(gen) + " brings the model to " + std::to_string(columns) + " columns, " +
            std::to_string(rows) + " rows and " + std::to_string(nonzeros) +
            " nonzeros, which need about " + memory_text(need) + " to generate and solve" +
            memory_note(limits));
}

std::string describe_constraint(SciPyCSCCodeGenerator& gen, const Value& node,
                                std::size_t position) {
  std::string text = "constraint " + std::to_string(position);
  std::string label;
  std::string loops;
  Value cur = node;
  while (cur.is_dict() && node_type(cur) == "forall_constraint") {
    Value its = cur.get("iterators");
    if (its.is_sequence()) {
      for (const Value& it : its.items()) {
        if (!loops.empty()) loops += ", ";
        loops += printed(it.get("iterator")) + " in " + range_text(gen, it.get("range"));
      }
    }
    if (cur.has("constraint"))
      cur = cur.get("constraint");
    else
      break;
  }
  if (cur.is_dict()) {
    if (Value l = cur.get("label"); l.is_str()) label = l.as_str();
    if (Value t = cur.get("label_template"); t.is_dict() && t.get("name").is_str())
      label = t.get("name").as_str();
  }
  if (label.empty() && loops.empty()) return text;
  text += " (";
  if (!label.empty()) text += label + (loops.empty() ? "" : ": ");
  if (!loops.empty()) text += "forall(" + loops + ")";
  return text + ")";
}

ExpansionContext::ExpansionContext(SciPyCSCCodeGenerator& gen, std::string what)
    : gen_(gen), saved_(std::move(gen._expansion_context)) {
  gen_._expansion_context = std::move(what);
}

ExpansionContext::~ExpansionContext() { gen_._expansion_context = std::move(saved_); }

}  // namespace zelmar::sparse_emitter
