#include "platform/solve_runner/result_files.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/text_file.hpp"
#include "platform/solve_runner/run_files.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::platform::detail {

namespace {

// Spellings json.dumps never writes for a number (its exponents always carry a sign), standing
// for the three non-finite floats while nlohmann's reader reads the text.
constexpr std::string_view kNaN = "1e1";
constexpr std::string_view kInfinity = "2e1";
constexpr std::string_view kMinusInfinity = "-2e1";
// A lone surrogate has no UTF-8 form that nlohmann accepts: it is sent as U+FFFF followed by the
// character of its offset from U+D800, and U+FFFF itself as two of it.
constexpr std::string_view kMark = "\\uffff";
constexpr std::string_view kMarkBytes = "\xef\xbf\xbf";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code of the escape "\uXXXX" at `at`, or -1.
long escape_at(std::string_view s, std::size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long cp = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int d = hex_digit(s[k]);
    if (d < 0) return -1;
    cp = cp * 16 + d;
  }
  return cp;
}

// `text` as nlohmann reads it (see above); `marked`: whether a string holds the mark.
std::string readable_json(std::string_view text, bool& marked) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      std::string_view word;
      if (text.compare(i, 3, "NaN") == 0) {
        word = kNaN;
        i += 3;
      } else if (text.compare(i, 8, "Infinity") == 0) {
        word = kInfinity;
        i += 8;
      } else if (text.compare(i, 9, "-Infinity") == 0) {
        word = kMinusInfinity;
        i += 9;
      }
      if (!word.empty()) {
        out += word;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    if (c == '"') in_string = false;
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    const long cp = escape_at(text, i);
    if (cp < 0) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const long low = escape_at(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (cp == 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      marked = true;
      out += kMark;
      if (cp == 0xFFFF) {
        out += kMark;
      } else {
        static constexpr char kHex[] = "0123456789abcdef";
        const long offset = cp - 0xD800;
        out += "\\u0";
        out += kHex[(offset >> 8) & 15];
        out += kHex[(offset >> 4) & 15];
        out += kHex[offset & 15];
      }
      i += 6;
      continue;
    }
    out.append(text.substr(i, 6));
    i += 6;
  }
  return out;
}

// A string read from the marked text, with each mark undone.
std::string unmarked(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = s.find(kMarkBytes, i);
    if (at == std::string::npos) break;
    out.append(s, i, at - i);
    i = at + kMarkBytes.size();
    if (s.compare(i, kMarkBytes.size(), kMarkBytes) == 0) {
      out += kMarkBytes;
      i += kMarkBytes.size();
      continue;
    }
    // The offset's character: one byte below U+0080, two below U+0800.
    std::size_t j = i;
    char32_t offset = utf8_decode_one(s, j);
    utf8_append(out, 0xD800 + offset);
    i = j;
  }
  out.append(s, i, std::string::npos);
  return out;
}

// Builds the Values from nlohmann's reading, one container at a time.
class OutcomeReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit OutcomeReader(bool marked) : marked_(marked) {}
  Value take() { return std::move(root_); }

  bool null() override { return put(Value()); }
  bool boolean(bool b) override { return put(Value(b)); }
  bool number_integer(number_integer_t v) override { return put(Value(std::int64_t{v})); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
      throw OverflowError("integer out of range: " + std::to_string(v));
    return put(Value(static_cast<std::int64_t>(v)));
  }
  bool number_float(number_float_t v, const string_t& text) override {
    if (text.find_first_of(".eE") == std::string::npos)
      throw OverflowError("integer out of range: " + text);
    if (text == kNaN) return put(Value(std::numeric_limits<double>::quiet_NaN()));
    if (text == kInfinity) return put(Value(std::numeric_limits<double>::infinity()));
    if (text == kMinusInfinity) return put(Value(-std::numeric_limits<double>::infinity()));
    return put(Value(v));
  }
  bool string(string_t& s) override { return put(Value(text(s))); }
  bool binary(binary_t&) override { throw ValueError("the outcome holds binary data"); }
  bool start_object(std::size_t) override { return open(Value(Dict::make())); }
  bool key(string_t& k) override {
    key_ = Value(text(k));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::list({})); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    if (e.id == 406) {
      // A number too long for a double: an integer of hundreds of digits.
      const std::string what = e.what();
      const std::size_t from = what.find('\'');
      const std::size_t to = what.rfind('\'');
      if (from != std::string::npos && to > from)
        throw OverflowError("integer out of range: " + what.substr(from + 1, to - from - 1));
    }
    throw ValueError("the outcome is not JSON (at byte " + std::to_string(position) + ")");
  }

 private:
  std::string text(std::string& s) const { return marked_ ? unmarked(s) : std::move(s); }
  bool put(Value v) {
    if (open_.empty()) {
      root_ = std::move(v);
    } else if (open_.back().is_dict()) {
      open_.back().as_dict().set(key_, std::move(v));
    } else {
      open_.back().as_list().items.push_back(std::move(v));
    }
    return true;
  }
  bool open(Value container) {
    put(container);
    open_.push_back(std::move(container));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  bool marked_;
  Value root_;
  Value key_;
  std::vector<Value> open_;
};

// The value at `k` of a solution's values.
Value value_at(const std::string& values, std::size_t k) {
  double x;
  std::memcpy(&x, values.data() + k * sizeof(double), sizeof(double));
  return Value(x);
}

// The count of values the outcome announces, checked before any file of the solution is read.
std::size_t solution_count(const Value& value, const Value& count) {
  if (!count.is_int() || count.as_int() < 1 || !value.is_dict() || !value.has(Value("solution")))
    throw unreadable_result("bad outcome");
  const auto n = static_cast<std::uint64_t>(count.as_int());
  if (n > kMaxSolutionFileBytes / sizeof(double)) {
    throw unreadable_result(
        "the outcome announces " + std::to_string(n) + " values, more than the " +
        std::to_string(kMaxSolutionFileBytes / sizeof(double)) + " a result may hold");
  }
  return static_cast<std::size_t>(n);
}

// The solution's values the script wrote beside its outcome (`n` doubles in the program's
// order): a file of exactly their size.
std::string solution_values(const RunFiles& files, std::size_t n) {
  return files.read_exactly(
      kValuesFile, std::uint64_t{n} * sizeof(double),
      "not the " + std::to_string(n * sizeof(double)) + " of its " + std::to_string(n) + " values");
}

// The names the script wrote beside its outcome, joined by line feeds: a file of the size the
// outcome announces.
std::string solution_names(const RunFiles& files, const Value& outcome) {
  const Value bytes = outcome.get(Value("names_bytes"));
  if (!bytes.is_int() || bytes.as_int() < 0) throw unreadable_result("bad outcome");
  const auto size = static_cast<std::uint64_t>(bytes.as_int());
  if (size > kMaxSolutionFileBytes) {
    throw unreadable_result("the outcome announces " + std::to_string(size) +
                            " bytes of names, more than the " +
                            std::to_string(kMaxSolutionFileBytes >> 20) + " MiB a result may take");
  }
  return files.read_exactly(kNamesFile, size,
                            "not the " + std::to_string(size) + " the outcome announces");
}

}  // namespace

Value read_outcome(const std::string& text) {
  bool marked = false;
  const std::string readable = readable_json(text, marked);
  OutcomeReader reader(marked);
  nlohmann::json::sax_parse(readable, &reader);
  return reader.take();
}

Value read_outcome_file(const RunFiles& files) {
  const RunFile file = files.open(kOutcomeFile);
  if (file.size > kMaxOutcomeBytes) {
    throw unreadable_result(std::string(kOutcomeFile) + " holds " + std::to_string(file.size) +
                            " bytes, more than the " + std::to_string(kMaxOutcomeBytes >> 20) +
                            " MiB an outcome may take");
  }
  std::string bytes;
  files.read(file, 0, static_cast<std::size_t>(file.size), bytes);
  return read_outcome(text_from_bytes(std::move(bytes)));
}

Value result_value(
    const Value& outcome, const RunFiles& files,
    const std::function<std::vector<std::string_view>(std::string&)>& program_names) {
  Value value = outcome.get(Value("value"));
  Value count = outcome.get(Value("solution"));
  if (count.is_none()) return value;
  const std::size_t n = solution_count(value, count);
  std::vector<std::pair<Value, Value>> entries;
  const Value names_from = outcome.get(Value("names"));
  if (names_from.is_str() && names_from.as_str() == "program") {
    // The program's own names, in its order. The generator makes them distinct; a program made
    // otherwise may repeat one, and then the later value goes in the first place, as in a dict.
    std::string storage;
    const std::vector<std::string_view> names =
        program_names ? program_names(storage) : std::vector<std::string_view>();
    if (names.size() != n) throw unreadable_result("solution names");
    const std::string values = solution_values(files, n);
    entries.reserve(n);
    for (std::size_t k = 0; k < n; ++k) entries.emplace_back(Value(names[k]), value_at(values, k));
    auto solution = Dict::make();
    solution->assign_unique(std::move(entries));
    bool distinct = true;
    for (std::size_t k = 0; k < solution->size() && distinct; ++k)
      distinct = solution->position(solution->entry(k).first) == k;
    if (!distinct) {
      auto resolved = Dict::make();
      resolved->reserve(n);
      for (const auto& [name, x] : *solution) resolved->set(name, x);
      solution = resolved;
    }
    value.set(Value("solution"), Value(solution));
    return value;
  }
  const std::string names = solution_names(files, outcome);
  const std::string values = solution_values(files, n);
  // Names that are the keys of one Python dict are distinct; others (the columns' names) may
  // repeat, and then the later value goes in the first place, as in a dict.
  const bool distinct = outcome.get(Value("distinct")).truthy();
  entries.reserve(n);
  std::size_t start = 0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t end = k + 1 < n ? names.find('\n', start) : names.size();
    if (end == std::string::npos) throw unreadable_result("solution names");
    entries.emplace_back(Value(std::string_view(names).substr(start, end - start)),
                         value_at(values, k));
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

NamesOrder::NamesOrder(std::function<std::vector<std::string_view>(std::string&)> read)
    : worker_([this, read = std::move(read)] {
        try {
          std::string storage;
          const std::vector<std::string_view> names = read(storage);
          std::vector<std::uint32_t> order = byte_order(names);
          for (std::size_t k = 1; k < order.size(); ++k)
            if (names[order[k]] == names[order[k - 1]]) return;
          order_ = std::move(order);
          // What the sort used goes back to the system while the solver still runs.
          std::string().swap(storage);
          ::malloc_trim(0);
        } catch (const std::exception&) {
          // Left empty: the result is read as a mapping, which reports what is wrong.
        }
      }) {}

NamesOrder::~NamesOrder() {
  if (worker_.joinable()) worker_.join();
}

const std::vector<std::uint32_t>& NamesOrder::order() {
  if (worker_.joinable()) worker_.join();
  return order_;
}

std::string result_json(
    const Value& outcome, const RunFiles& files,
    const std::function<std::vector<std::string_view>(std::string&)>& program_names,
    NamesOrder* order) {
  const Value names_from = outcome.get(Value("names"));
  const bool from_program = names_from.is_str() && names_from.as_str() == "program";
  if (!from_program || !program_names || order == nullptr || order->order().empty())
    return py_json_dumps(result_value(outcome, files, program_names));
  const Value value = outcome.get(Value("value"));
  const std::size_t n = solution_count(value, outcome.get(Value("solution")));
  std::string storage;
  const std::vector<std::string_view> names = program_names(storage);
  const std::vector<std::uint32_t>& sorted = order->order();
  if (names.size() != n || sorted.size() != n) throw unreadable_result("solution names");
  const std::string values = solution_values(files, n);
  // The mapping without its solution, then the solution written where it stands: the top-level
  // key "solution" is the only line of its kind (nested keys are indented further, and no text
  // holds a bare line feed).
  std::string text = py_json_dumps(value);
  constexpr std::string_view kPlace = "\n  \"solution\": null";
  const std::size_t at = text.find(kPlace);
  if (at == std::string::npos) throw unreadable_result("bad outcome");
  // The entries are written in parts on threads of their own (shortest repr of millions of
  // floats), then joined in order.
  const std::size_t parts =
      std::clamp<std::size_t>(n / 100000, 1, std::max(1U, std::thread::hardware_concurrency()));
  std::vector<std::string> written(std::min<std::size_t>(parts, 8));
  auto write_part = [&](std::size_t part) {
    const std::size_t from = n * part / written.size();
    const std::size_t to = n * (part + 1) / written.size();
    std::string& out = written[part];
    out.reserve((to - from) * 40);
    for (std::size_t k = from; k < to; ++k) {
      const std::uint32_t i = sorted[k];
      if (k) out += ',';
      out += "\n    ";
      py_json_append_text(out, names[i]);
      out += ": ";
      double x;
      std::memcpy(&x, values.data() + i * sizeof(double), sizeof(double));
      py_json_append_float(out, x);
    }
  };
  {
    std::vector<std::thread> writers;
    for (std::size_t part = 1; part < written.size(); ++part)
      writers.emplace_back(write_part, part);
    write_part(0);
    for (std::thread& writer : writers) writer.join();
  }
  std::size_t size = text.size() + 8;
  for (const std::string& part : written) size += part.size();
  std::string out;
  out.reserve(size);
  out.append(text, 0, at + kPlace.size() - 4);
  out += '{';
  for (std::string& part : written) {
    out += part;
    std::string().swap(part);
  }
  out += "\n  }";
  out.append(text, at + kPlace.size(), std::string::npos);
  return out;
}

}  // namespace zelmar::platform::detail
