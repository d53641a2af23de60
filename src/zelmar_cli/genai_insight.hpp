// The pieces of `zelmar genai insight` that do not talk to the outside: the names of the
// generated files, the prompt that asks for the lay explanation, the choice of the explanation
// from the feedback answer and the markdown report.
#pragma once

#include <ctime>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::cli {

// The local time as "%Y-%m-%d %H:%M:%S" and its file-name form ("2025-03-07_14-05-09").
struct InsightTimestamp {
  std::string display_ts;
  std::string safe_ts;
};
InsightTimestamp insight_timestamp(std::time_t now);

// The first pair "gen_zelmar_<safe_ts>[_<i>].mod/.dat" in `tmp_dir` of which neither name is
// taken by any entry (a folder or a dangling link included).
struct GeneratedPair {
  std::string model_path;
  std::string data_path;
};
GeneratedPair free_generated_pair(const std::string& tmp_dir, const std::string& safe_ts);

// The request for a lay explanation of the solution JSON `sol_text`.
std::string insight_feedback_prompt(const std::string& sol_text);

// The explanation in the feedback answer: of a mapping its non-empty "feedback" entry, else its
// non-empty "summary" entry (an entry that is not text by its text form), else the whole mapping
// as JSON in its own key order; of anything else its text form.
std::string insight_summary(const Value& feedback);

// The markdown report for the prompt and the explanation.
std::string insight_report(const std::string& prompt, const std::string& summary);

}  // namespace zelmar::cli
