#include "platform/genai/insight_text.hpp"

#include "shared_types/errors.hpp"
#include "shared_types/json.hpp"
#include "shared_types/pytext.hpp"

namespace zelmar::platform {

namespace {

std::string replaced(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

}  // namespace

InsightTimestamp insight_timestamp(std::time_t now) {
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) throw OSError("the local time cannot be read");
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  std::string display(buffer, n);
  return {display, replaced(replaced(display, ':', '-'), ' ', '_')};
}

std::string insight_summary(const Value& feedback) {
  if (!feedback.is_dict()) return feedback.is_str() ? feedback.as_str() : py_str(feedback);
  for (const char* key : {"feedback", "summary"}) {
    Value entry = feedback.get(Value(key));
    // An entry that is not text (a list of points, a number) is reported by its text form
    // rather than ending the flow after a successful solve.
    if (entry.truthy()) return entry.is_str() ? entry.as_str() : py_str(entry);
  }
  JsonDumpOptions layout;
  layout.indent = 2;
  layout.sort_keys = false;
  layout.ensure_ascii = true;
  return py_json_dumps(feedback, layout);
}

std::string insight_report(const std::string& prompt, const std::string& summary) {
  return "# GenAI Insight\n\n## Problem Description\n\n" + prompt + "\n\n## Insight\n\n" + summary +
         "\n";
}

}  // namespace zelmar::platform
