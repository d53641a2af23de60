// Usage and help texts laid out as argparse's HelpFormatter does without a terminal (80 columns).
#include <algorithm>
#include <regex>

#include "zelmar_cli/arg_actions.hpp"
#include "zelmar_cli/arg_parser.hpp"

namespace zelmar::cli {

namespace {

using detail::Action;
using detail::Nargs;

constexpr std::size_t kWidth = 78;  // argparse: the terminal's columns (80 without one) minus 2
// An entry too wide for this column has its help start on the next line.
constexpr std::size_t kMaxHelpPosition = 24;
const std::string kUsagePrefix = "usage: ";

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// How an action's values are shown, after its option or as a positional. With the metavar FILE the
// results are FILE for One, [FILE] for Optional, FILE ... for Parser and nothing for Zero.
std::string format_args(const Action& a) {
  std::string m = detail::metavar_of(a);
  switch (a.nargs) {
    case Nargs::One:
      return m;
    case Nargs::Optional:
      return "[" + m + "]";
    case Nargs::Parser:
      return m + " ...";
    case Nargs::Zero:
      return "";
  }
  return m;
}

// An option is shown by its first spelling only, and brackets mark it as optional: -o with one
// FILE gives [-o FILE], or -o FILE when required. Positionals return before the test of required,
// so they get no such brackets.
std::string usage_part(const Action& a) {
  if (a.is_positional()) return format_args(a);
  std::string part = a.option_strings[0];
  if (a.nargs != Nargs::Zero) part += " " + format_args(a);
  return a.required ? part : "[" + part + "]";
}

std::string join_usage(const std::vector<const Action*>& actions) {
  std::string text;
  for (const Action* a : actions) text += (text.empty() ? "" : " ") + usage_part(*a);
  return text;
}

// Python's textwrap.wrap after whitespace runs have become single spaces.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    if (ch == ' ' || ch == '\t' || ch == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<std::string> lines;
  std::string line;
  for (const auto& w : words) {
    // The 1 is the space before the word. A word wider than the width is not split: the test for
    // an empty line lets it stand alone and keeps an empty line from being pushed.
    if (!line.empty() && line.size() + 1 + w.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The parts argparse wraps usage at: bracketed groups stay whole.
std::vector<std::string> usage_parts(const std::string& text) {
  // The closing brackets must be followed by a space or the end, so [-o [FILE]] is one part
  // although it holds a space and an inner pair. Outside brackets the text splits at spaces: a
  // required -o FILE becomes two parts that may land on different lines.
  static const std::regex part(R"(\(.*?\)+(?=\s|$)|\[.*?\]+(?=\s|$)|\S+)");
  std::vector<std::string> parts;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), part); it != std::sregex_iterator();
       ++it)
    parts.push_back(it->str());
  return parts;
}

// Fills lines up to kWidth columns. With a prefix, the first line is measured as if the prefix
// stood before it and is returned without indent, because usage_text adds the prefix itself.
std::vector<std::string> usage_lines(const std::vector<std::string>& parts,
                                     const std::string& indent, const std::string* prefix) {
  std::vector<std::string> lines;
  std::vector<std::string> line;
  // One less than the real start, since each part adds its size plus a space and the first has
  // none before it: with the 7 columns of the prefix, 6 + 6 + 1 for zelmar gives 13.
  std::size_t line_len = (prefix ? prefix->size() : indent.size()) - 1;
  auto flush = [&] {
    std::string joined;
    for (const auto& p : line) joined += (joined.empty() ? "" : " ") + p;
    lines.push_back(indent + joined);
    line.clear();
  };
  for (const auto& p : parts) {
    if (line_len + 1 + p.size() > kWidth && !line.empty()) {
      flush();
      line_len = indent.size() - 1;
    }
    line.push_back(p);
    line_len += p.size() + 1;
  }
  if (!line.empty()) flush();
  if (prefix && !lines.empty()) lines[0] = lines[0].substr(indent.size());
  return lines;
}

// Options come before positionals whatever their order in the list; a text wider than kWidth is
// split into parts and wrapped.
std::string usage_text(const std::vector<Action>& actions, const std::string& prog) {
  std::vector<const Action*> optionals, positionals, all;
  for (const auto& a : actions) (a.is_positional() ? positionals : optionals).push_back(&a);
  all = optionals;
  all.insert(all.end(), positionals.begin(), positionals.end());
  std::string action_usage = join_usage(all);
  std::string usage = action_usage.empty() ? prog : prog + " " + action_usage;
  if (kUsagePrefix.size() + usage.size() > kWidth) {
    std::vector<std::string> opt_parts = usage_parts(join_usage(optionals));
    std::vector<std::string> pos_parts = usage_parts(join_usage(positionals));
    std::vector<std::string> lines;
    // The limit is 58.5 columns, so a prog of up to 51 characters shares its line with the first
    // parts. The lines that follow align behind it: zelmar solve gives an indent of 7 + 12 + 1 =
    // 20.
    if (static_cast<double>(kUsagePrefix.size() + prog.size()) <= 0.75 * kWidth) {
      std::string indent = spaces(kUsagePrefix.size() + prog.size() + 1);
      if (!opt_parts.empty()) {
        std::vector<std::string> first = {prog};
        first.insert(first.end(), opt_parts.begin(), opt_parts.end());
        lines = usage_lines(first, indent, &kUsagePrefix);
        auto more = usage_lines(pos_parts, indent, nullptr);
        lines.insert(lines.end(), more.begin(), more.end());
      } else if (!pos_parts.empty()) {
        std::vector<std::string> first = {prog};
        first.insert(first.end(), pos_parts.begin(), pos_parts.end());
        lines = usage_lines(first, indent, &kUsagePrefix);
      } else {
        lines = {prog};
      }
    } else {
      // A longer prog takes the first line alone and the parts go below it, indented by the width
      // of the prefix.
      std::string indent = spaces(kUsagePrefix.size());
      std::vector<std::string> parts = opt_parts;
      parts.insert(parts.end(), pos_parts.begin(), pos_parts.end());
      lines = usage_lines(parts, indent, nullptr);
      // Options and positionals share one line only if they all fit; if not, each group starts a
      // new line.
      if (lines.size() > 1) {
        lines = usage_lines(opt_parts, indent, nullptr);
        auto more = usage_lines(pos_parts, indent, nullptr);
        lines.insert(lines.end(), more.begin(), more.end());
      }
      lines.insert(lines.begin(), prog);
    }
    usage.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) usage += (i ? "\n" : "") + lines[i];
  }
  return kUsagePrefix + usage + "\n\n";
}

std::string invocation(const Action& a) {
  if (a.is_positional()) return detail::metavar_of(a);
  std::string text;
  for (const auto& opt : a.option_strings) {
    if (!text.empty()) text += ", ";
    text += opt;
    if (a.nargs != Nargs::Zero) text += " " + format_args(a);
  }
  return text;
}

// One entry of a help section: the invocation, then the help text in its column.
struct Entry {
  std::string header;
  std::optional<std::string> help;
  std::vector<Entry> children;  // the sub-command list under a sub-command choice
};

// The caller must pass a help_position of at least indent + 2, or the unsigned subtraction for
// action_width wraps round. format_help keeps to this by measuring the longest entry with its
// indent.
std::string format_entry(const Entry& e, std::size_t indent, std::size_t help_position) {
  std::size_t help_width = std::max<std::size_t>(kWidth - help_position, 11);
  // The 2 is the gap before the help. At column 24 and indent 2 this leaves 20: a header of 20
  // characters shares its line with the help, one of 21 does not.
  std::size_t action_width = help_position - indent - 2;
  std::string out;
  std::size_t indent_first = 0;
  bool has_help = e.help && !e.help->empty();
  if (!has_help) {
    out = spaces(indent) + e.header + "\n";
  } else if (e.header.size() <= action_width) {
    out = spaces(indent) + e.header + spaces(action_width - e.header.size()) + "  ";
  } else {
    out = spaces(indent) + e.header + "\n";
    indent_first = help_position;
  }
  std::vector<std::string> lines =
      has_help ? wrap(*e.help, help_width) : std::vector<std::string>{};
  if (!lines.empty()) {
    out += spaces(indent_first) + lines[0] + "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) out += spaces(help_position) + lines[i] + "\n";
  } else if (out.back() != '\n') {
    // Reached with a help text of blanks only: the header was padded but wrap gave no lines, so
    // its line is still open.
    out += "\n";
  }
  for (const auto& child : e.children) out += format_entry(child, indent + 2, help_position);
  return out;
}

Entry entry_of(const Action& a) {
  Entry e{invocation(a), a.help, {}};
  if (a.owner != nullptr) {
    // A sub-command without a help text is left out of the list.
    for (const auto& sub : a.owner->subcommands)
      if (sub.help) e.children.push_back(Entry{sub.name, sub.help, {}});
  }
  return e;
}

}  // namespace

std::string format_usage(const CommandSpec& spec, const std::string& prog) {
  std::string text = usage_text(detail::actions_of(spec), prog);
  return text.substr(0, text.size() - 1);  // one line end, as print_usage leaves it
}

std::string format_help(const CommandSpec& spec, const std::string& prog) {
  std::vector<Action> actions = detail::actions_of(spec);
  std::vector<Entry> positionals, optionals;
  for (const auto& a : actions)
    (a.is_positional() ? positionals : optionals).push_back(entry_of(a));

  // Sections are indented by 2, sub-command lists by 4; the help column follows the longest entry.
  std::size_t longest = 0;
  for (const auto* section : {&positionals, &optionals}) {
    for (const auto& e : *section) {
      longest = std::max(longest, e.header.size() + 2);
      for (const auto& c : e.children) longest = std::max(longest, c.header.size() + 4);
    }
  }
  // With -h, --help as the longest header, 10 + 2 for the indent + 2 for the gap puts the help at
  // column 14.
  std::size_t help_position = std::min(longest + 2, kMaxHelpPosition);

  std::string text = usage_text(actions, prog);
  if (spec.description) {
    auto lines = wrap(*spec.description, kWidth);
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    text += "\n\n";
  }
  auto section = [&](const char* heading, const std::vector<Entry>& entries) {
    if (entries.empty()) return;
    text += "\n" + std::string(heading) + ":\n";
    for (const auto& e : entries) text += format_entry(e, 2, help_position);
    text += "\n";
  };
  section("positional arguments", positionals);
  section("options", optionals);

  // As argparse: runs of three or more line ends become two; one line end at the end.
  std::string squeezed;
  std::size_t run = 0;
  for (char ch : text) {
    run = ch == '\n' ? run + 1 : 0;
    if (run <= 2) squeezed += ch;
  }
  std::size_t b = squeezed.find_first_not_of('\n');
  std::size_t e = squeezed.find_last_not_of('\n');
  return squeezed.substr(b, e - b + 1) + "\n";
}

}  // namespace zelmar::cli
