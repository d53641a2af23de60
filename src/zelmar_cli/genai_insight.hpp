// The pieces of `zelmar genai insight` that do not talk to the outside: the names of the
// generated files, the prompt that asks for the lay explanation, the choice of the explanation
// from the feedback answer and the markdown report.
#pragma once

#include <ctime>
#include <string>

#include "platform/genai/insight_text.hpp"
#include "shared_types/value.hpp"

namespace zelmar::cli {

// The time stamp, the explanation and the report, shared with the generative MCP server.
using platform::insight_report;
using platform::insight_summary;
using platform::insight_timestamp;
using platform::InsightTimestamp;

// The first pair "gen_zelmar_<safe_ts>[_<i>].mod/.dat" in `tmp_dir` of which neither name is
// taken by any entry (a folder or a dangling link included).
struct GeneratedPair {
  std::string model_path;
  std::string data_path;
};
GeneratedPair free_generated_pair(const std::string& tmp_dir, const std::string& safe_ts);

// The request for a lay explanation of the solution JSON `sol_text`.
std::string insight_feedback_prompt(const std::string& sol_text);

}  // namespace zelmar::cli
