// The result mapping of a finished run, from the harness's outcome file and, when the harness
// sent the solution apart (names and float64 values in two files beside the outcome), from those;
// each read as RunFiles reads the run folder's files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/solve_runner/run_files.hpp"
#include "shared_types/value.hpp"

namespace zelmar::platform::detail {

// The value of the outcome file's text, which Python's json.dumps wrote (ASCII, NaN, Infinity and
// -Infinity for the floats JSON has no number for, lone surrogates as their escapes): objects as
// dicts in their order (a repeated key keeps its first place and its last value), integers as
// int, reals as float, strings as their UTF-8 (a lone surrogate as its three bytes).
// OverflowError for an integer beyond 64 bits, ValueError for text that is not such JSON.
Value read_outcome(const std::string& text);

// The value of the run folder's outcome file (at most kMaxOutcomeBytes); unreadable_result when it
// is no regular file or larger, UnicodeDecodeError, OverflowError and ValueError as read_outcome.
Value read_outcome_file(const RunFiles& files);

// The mapping of an outcome of kind "result", with the solution files of `files` where it sent
// its solution apart; a solution sent as its values alone ("names": "program") is paired with the
// names `program_names` gives (the names the host sent with the program, in the columns' order).
// The size of each file is checked against the outcome's count (and its "names_bytes") before it
// is read. unreadable_result when the files do not hold what the outcome announces.
Value result_value(
    const Value& outcome, const RunFiles& files,
    const std::function<std::vector<std::string_view>(std::string&)>& program_names = {});

// The order of the names of a program sent as data, found while its solver runs: the result's
// JSON lists a solution in the order of its names' bytes, and at millions of columns sorting them
// takes longer than writing them.
class NamesOrder {
 public:
  // Starts ordering the names `read` gives (on a thread of its own).
  explicit NamesOrder(std::function<std::vector<std::string_view>(std::string&)> read);
  ~NamesOrder();
  NamesOrder(const NamesOrder&) = delete;
  NamesOrder& operator=(const NamesOrder&) = delete;
  // The positions of the names in the order of their bytes; empty when they could not be read or
  // some name repeats.
  const std::vector<std::uint32_t>& order();

 private:
  std::thread worker_;
  std::vector<std::uint32_t> order_;
};

// The text py_json_dumps gives for the result mapping of an outcome of kind "result", as
// result_value reads it; a solution sent as its values alone is written straight from them and
// the program's names in `order` (NamesOrder), where that order is known.
std::string result_json(
    const Value& outcome, const RunFiles& files,
    const std::function<std::vector<std::string_view>(std::string&)>& program_names,
    NamesOrder* order);

}  // namespace zelmar::platform::detail
