// The texts of the insight flows (the `zelmar genai insight` command and the insight tool of the
// generative MCP server) that do not depend on where they run: the time stamp that names the
// generated files, the explanation picked out of a feedback answer and the markdown report.
#pragma once

#include <ctime>
#include <string>

#include "shared_types/value.hpp"

namespace zelmar::platform {

// The local time as "%Y-%m-%d %H:%M:%S" and its file-name form ("2025-03-07_14-05-09").
struct InsightTimestamp {
  std::string display_ts;
  std::string safe_ts;
};
// OSError when the local time cannot be read.
InsightTimestamp insight_timestamp(std::time_t now);

// The explanation in the feedback answer: of a mapping its non-empty "feedback" entry, else its
// non-empty "summary" entry (an entry that is not text by its text form), else the whole mapping
// as JSON in its own key order; of anything else its text form.
std::string insight_summary(const Value& feedback);

// The markdown report for the prompt and the explanation.
std::string insight_report(const std::string& prompt, const std::string& summary);

}  // namespace zelmar::platform
