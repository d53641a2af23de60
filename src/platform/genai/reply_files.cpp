/*
 * Picks the model file and the data file out of a language model's free-form answer. The reply is
 * cut into lines, fence_of classifies each as a Markdown code fence or not, and
 * extract_reply_files pairs opening with closing fences and keeps the bodies tagged "mod" and
 * "dat".
 */
#include "platform/genai/reply_files.hpp"

#include <cctype>
#include <vector>

namespace zelmar::platform::genai {

namespace {

struct Fence {
  char mark = 0;
  std::size_t length = 0;
  std::string info;         // the info string's first word, lower case
  bool only_fence = false;  // nothing but blanks after the fence
};

// The fence that opens or closes `line`, if it is one.
std::optional<Fence> fence_of(const std::string& line) {
  // Up to three spaces of indent are skipped; with a fourth, the next character is a blank and the
  // line is no fence.
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  Fence fence;
  fence.mark = line[i];
  std::size_t start = i;
  while (i < line.size() && line[i] == fence.mark) ++i;
  fence.length = i - start;
  if (fence.length < 3) return std::nullopt;
  std::string rest = line.substr(i);
  // CommonMark: a backtick fence's info string holds no backtick.
  if (fence.mark == '`' && rest.find('`') != std::string::npos) return std::nullopt;
  std::size_t b = 0;
  while (b < rest.size() && std::isspace(static_cast<unsigned char>(rest[b]))) ++b;
  std::size_t e = b;
  while (e < rest.size() && !std::isspace(static_cast<unsigned char>(rest[e]))) ++e;
  fence.info = rest.substr(b, e - b);
  for (char& c : fence.info) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  fence.only_fence = b == rest.size();
  return fence;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= makes text ending in a newline yield a final empty line: "a\n" gives "a" and "". Empty
  // text gives one empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

ReplyFiles extract_reply_files(const std::string& reply) {
  ReplyFiles files;
  std::vector<std::string> lines = split_lines(reply);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<Fence> open = fence_of(lines[i]);
    if (!open) continue;
    std::size_t close = i + 1;
    for (; close < lines.size(); ++close) {
      std::optional<Fence> f = fence_of(lines[close]);
      // A block opened with four backticks is not closed by three, and a line such as "```dat"
      // inside a block is content because it carries an info word.
      if (f && f->mark == open->mark && f->length >= open->length && f->only_fence) break;
    }
    if (close >= lines.size()) break;  // left open: the rest of the answer is not a block
    std::string body;
    for (std::size_t k = i + 1; k < close; ++k) body += lines[k] + "\n";
    // Later blocks overwrite earlier ones with the same tag; blocks with other tags are skipped.
    if (open->info == "mod") files.model_text = body;
    if (open->info == "dat") files.data_text = body;
    // Resumes after the closing fence, which would otherwise be taken as the start of a new block.
    i = close;
  }
  return files;
}

}  // namespace zelmar::platform::genai
