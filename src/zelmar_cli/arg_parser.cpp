// The parsing half of the argparse-compatible parser: classification of the argument strings
// into options and values, alternate consumption of positionals and options, actions, errors.
#include "zelmar_cli/arg_parser.hpp"

#include <map>
#include <regex>
#include <set>

#include "shared_types/errors.hpp"
#include "shared_types/pytext.hpp"
#include "zelmar_cli/arg_actions.hpp"
#include "zelmar_cli/output.hpp"

namespace zelmar::cli {

namespace {

using detail::Action;
using detail::ActionKind;
using detail::Nargs;

// A fault tied to one argument; the parser that owns it prints "argument NAME: MESSAGE".
struct ArgumentError {
  std::string name;
  std::string message;
  std::string text() const { return name.empty() ? message : "argument " + name + ": " + message; }
};

// One argument string read as an option. The explicit argument is the value carried in the same
// string, as in "--name=v"; it is absent, not empty, when the string carries none.
struct OptionTuple {
  const Action* action = nullptr;  // null: looks like an option this parser does not know
  std::string option_string;
  std::optional<std::string> explicit_arg;
};

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// Accepts "-5", "-.5" and "-1.25", but neither "-5." nor "-1e3". The expression is static, so it
// is compiled once.
bool looks_like_negative_number(const std::string& s) {
  static const std::regex number(R"(^-\d+$|^-\d*\.\d+$)");
  return std::regex_search(s, number);
}

// argparse's regular expression for the strings an action takes, over the pattern of 'A'
// (argument), 'O' (option) and '-' ("--").
std::string nargs_pattern(const Action& a) {
  // Each pattern has exactly one capture group, whose length is the number of strings the action
  // takes; match_partial relies on this when it pairs groups with actions.
  if (!a.is_positional()) return a.nargs == Nargs::Zero ? "()" : "(A)";
  switch (a.nargs) {
    case Nargs::One:
      return "(-*A-*)";
    case Nargs::Optional:
      return "(-*A?-*)";
    case Nargs::Parser:
      // Once the sub-command's name is found, the rest of the line belongs to it, options
      // included, so the child parser gets them unread.
      return "(-*A[-AO]*)";
    case Nargs::Zero:
      return "(-*-*)";
  }
  return "(-*A-*)";
}

// Parses the strings of one command level; a sub-command gets a Parser of its own. What was seen
// and what was left over builds up in the object, so an instance serves a single parse.
class Parser {
 public:
  Parser(const CommandSpec& spec, std::string prog)
      : spec_(spec), prog_(std::move(prog)), actions_(detail::actions_of(spec)) {
    // These pointers refer to elements of actions_, so that vector must not grow or be replaced
    // afterwards, and a copied Parser would still point into the one it came from.
    for (const auto& a : actions_)
      for (const auto& opt : a.option_strings) options_.emplace_back(opt, &a);
  }

  // argparse's parse_known_args: fills `ns` and returns the strings nobody took.
  std::vector<std::string> parse_known_args(const std::vector<std::string>& args, Value& ns) {
    // Defaults go in before parsing, so that each destination has a value even when its argument
    // is absent. They are stored as declared, without conversion, and a value already in the
    // namespace is kept.
    for (const auto& a : actions_)
      if (!a.dest.empty() && !ns.has(a.dest)) ns.set(a.dest, a.default_value);
    std::vector<std::string> extras;
    try {
      extras = parse(args, ns);
    } catch (const ArgumentError& e) {
      error(e.text());
    }
    extras.insert(extras.end(), unrecognized_.begin(), unrecognized_.end());
    return extras;
  }

  // Does not return. ParseExit is no ArgumentError, so a failure in a child parser passes through
  // its parents unchanged, and the usage printed is that of the command that failed.
  [[noreturn]] void error(const std::string& message) const {
    write_stderr(format_usage(spec_, prog_));
    write_stderr(prog_ + ": error: " + message + "\n");
    throw ParseExit{2};
  }

 private:
  const Action* find_option(const std::string& s) const {
    for (const auto& [opt, a] : options_)
      if (opt == s) return a;
    return nullptr;
  }

  // Needs an argument of at least two characters that begins with "-"; parse_optional has settled
  // the other cases before calling. More than one result means that the abbreviation is ambiguous.
  std::vector<OptionTuple> option_tuples(const std::string& arg) const {
    std::vector<OptionTuple> result;
    if (arg[1] == '-') {
      // Long options match by unambiguous prefix and take a value only after "=".
      std::string prefix = arg;
      std::optional<std::string> explicit_arg;
      if (auto eq = arg.find('='); eq != std::string::npos) {
        prefix = arg.substr(0, eq);
        explicit_arg = arg.substr(eq + 1);
      }
      for (const auto& [opt, a] : options_)
        if (opt.compare(0, prefix.size(), prefix) == 0) result.push_back({a, opt, explicit_arg});
    } else {
      // A short option may carry its value glued on ("-hx").
      std::string short_prefix = arg.substr(0, 2);
      std::string short_explicit = arg.substr(2);
      for (const auto& [opt, a] : options_) {
        if (opt == short_prefix) {
          result.push_back({a, opt, short_explicit});
        } else if (opt.compare(0, arg.size(), arg) == 0) {
          result.push_back({a, opt, std::nullopt});
        }
      }
    }
    return result;
  }

  // Decides whether a string is an option or a value: nullopt means a value, and a tuple with a
  // null action means an unknown option. Exact names are tried before prefixes, so an option whose
  // whole name begins another's is not ambiguous.
  std::optional<OptionTuple> parse_optional(const std::string& arg) const {
    if (arg.empty() || arg[0] != '-') return std::nullopt;
    if (const Action* a = find_option(arg)) return OptionTuple{a, arg, std::nullopt};
    if (arg.size() == 1) return std::nullopt;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      std::string opt = arg.substr(0, eq);
      if (const Action* a = find_option(opt)) return OptionTuple{a, opt, arg.substr(eq + 1)};
    }
    std::vector<OptionTuple> tuples = option_tuples(arg);
    if (tuples.size() > 1) {
      std::vector<std::string> names;
      for (const auto& t : tuples) names.push_back(t.option_string);
      error("ambiguous option: " + arg + " could match " + join(names, ", "));
    }
    if (tuples.size() == 1) return tuples[0];
    // No parser of the tree has options that look like negative numbers, so these are values.
    if (looks_like_negative_number(arg)) return std::nullopt;
    // An unknown string with a space in it, such as "-a b" passed as one argument, counts as a
    // value.
    if (arg.find(' ') != std::string::npos) return std::nullopt;
    return OptionTuple{nullptr, arg, std::nullopt};
  }

  // Returns how many strings the action takes from the front of the pattern. The match must start
  // at the first letter: a value option gives 1 on "AAO" but fails on "OA", where another option
  // follows directly.
  std::size_t match_argument(const Action& a, const std::string& pattern) const {
    std::smatch m;
    std::regex re(nargs_pattern(a));
    if (!std::regex_search(pattern, m, re, std::regex_constants::match_continuous)) {
      throw ArgumentError{detail::action_name(a), a.nargs == Nargs::Optional
                                                      ? "expected at most one argument"
                                                      : "expected one argument"};
    }
    return static_cast<std::size_t>(m.length(1));
  }

  // Finds the longest run of leading positionals that fits the pattern, and the number of strings
  // for each. With a required and an optional positional, "A" gives 1 and 0; with two required
  // ones the pair fails, and the second try gives just 1. An empty result means that not even the
  // first one fits.
  std::vector<std::size_t> match_partial(const std::vector<const Action*>& actions,
                                         const std::string& pattern) const {
    for (std::size_t n = actions.size(); n > 0; --n) {
      std::string joined;
      for (std::size_t i = 0; i < n; ++i) joined += nargs_pattern(*actions[i]);
      std::smatch m;
      if (std::regex_search(pattern, m, std::regex(joined),
                            std::regex_constants::match_continuous)) {
        std::vector<std::size_t> counts;
        for (std::size_t i = 1; i <= n; ++i)
          counts.push_back(static_cast<std::size_t>(m.length(i)));
        return counts;
      }
    }
    return {};
  }

  Value get_value(const Action& a, const std::string& text) const {
    if (!a.integer) return Value(text);
    try {
      return Value(py_int_of_text(text));
    } catch (const PyError&) {
      throw ArgumentError{detail::action_name(a), "invalid int value: " + py_str_repr(text)};
    }
  }

  void check_value(const Action& a, const Value& v) const {
    if (a.choices.empty()) return;
    for (const auto& c : a.choices)
      if (v.is_str() && v.as_str() == c) return;
    std::vector<std::string> quoted;
    for (const auto& c : a.choices) quoted.push_back(py_str_repr(c));
    throw ArgumentError{detail::action_name(a), "invalid choice: " + py_repr(v) + " (choose from " +
                                                    join(quoted, ", ") + ")"};
  }

  // argparse's _get_values for the kinds of action the tree has.
  Value get_values(const Action& a, std::vector<std::string> strings) const {
    // The first "--" only separates, so it is dropped: {"--", "x"} becomes {"x"}. A sub-command's
    // strings keep it, because the child parser needs it to read what follows as values.
    if (a.nargs != Nargs::Parser) {
      for (auto it = strings.begin(); it != strings.end(); ++it) {
        if (*it == "--") {
          strings.erase(it);
          break;
        }
      }
    }
    // An optional positional without a string takes its default. A text default goes through the
    // same conversion and choice check as typed input; any other kind is returned as it is.
    if (strings.empty() && a.nargs == Nargs::Optional) {
      Value v = a.default_value;
      if (v.is_str()) {
        v = get_value(a, v.as_str());
        check_value(a, v);
      }
      return v;
    }
    if (strings.size() == 1 && (a.nargs == Nargs::One || a.nargs == Nargs::Optional)) {
      Value v = get_value(a, strings[0]);
      check_value(a, v);
      return v;
    }
    std::vector<Value> items(strings.begin(), strings.end());
    // The pattern for this kind demands at least one "A", so there is a first item. Checking it
    // against the choices is what lets take_action look the name up without a failure case.
    if (a.nargs == Nargs::Parser) check_value(a, items.at(0));
    return Value::list(std::move(items));
  }

  void take_action(const Action& a, const std::vector<std::string>& strings, Value& ns) {
    // Recorded by address, so the caller must pass the element of actions_ itself: the check for
    // required arguments looks up the same address.
    seen_.insert(&a);
    Value values = get_values(a, strings);
    switch (a.kind) {
      case ActionKind::Store:
        ns.set(a.dest, values);
        return;
      case ActionKind::StoreTrue:
        ns.set(a.dest, true);
        return;
      case ActionKind::Help:
        write_help(format_help(spec_, prog_));
        // Leaves before the check for required arguments, so help works on an otherwise incomplete
        // command line.
        throw ParseExit{0};
      case ActionKind::SubCommands: {
        const auto& items = values.items();
        std::string name = items[0].as_str();
        ns.set(a.dest, name);
        const CommandSpec* sub = nullptr;
        for (const auto& c : a.owner->subcommands)
          if (c.name == name) sub = &c;
        std::vector<std::string> rest;
        for (std::size_t i = 1; i < items.size(); ++i) rest.push_back(items[i].as_str());
        Parser child(*sub, prog_ + " " + name);
        Value sub_ns = Value::dict();
        std::vector<std::string> extras = child.parse_known_args(rest, sub_ns);
        // The child fills a namespace of its own and its entries then replace the parent's under
        // the same key, the child's defaults included.
        for (const auto& [k, v] : sub_ns.as_dict()) ns.set(k, v);
        unrecognized_.insert(unrecognized_.end(), extras.begin(), extras.end());
        return;
      }
    }
  }

  static void write_help(const std::string& text) {
    try {
      write_stdout(text);
    } catch (const PyError&) {
      // Help that cannot be shown still ends the parse.
    }
  }

  // Works in two passes. The first gives every string one letter, so that "x --solver y" becomes
  // "AOA" if the option is known or not. The second walks that pattern, switching between
  // positionals and options, and matches letters instead of the strings. A position in the pattern
  // is also a position in the arguments, which all the slices below rely on.
  std::vector<std::string> parse(const std::vector<std::string>& args, Value& ns) {
    std::map<std::size_t, OptionTuple> option_at;
    std::string pattern;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--") {
        pattern += '-';
        // Everything after the separator is a value, even when it begins with "-"; one letter per
        // string keeps the positions aligned.
        pattern.append(args.size() - i - 1, 'A');
        break;
      }
      std::optional<OptionTuple> t = parse_optional(args[i]);
      if (t) {
        option_at.emplace(i, *t);
        pattern += 'O';
      } else {
        pattern += 'A';
      }
    }

    std::vector<std::string> extras;
    std::vector<const Action*> positionals;
    for (const auto& a : actions_)
      if (a.is_positional()) positionals.push_back(&a);

    auto consume_positionals = [&](std::size_t start) {
      std::vector<std::size_t> counts = match_partial(positionals, pattern.substr(start));
      for (std::size_t i = 0; i < counts.size(); ++i) {
        std::vector<std::string> slice(
            args.begin() + static_cast<std::ptrdiff_t>(start),
            args.begin() + static_cast<std::ptrdiff_t>(start + counts[i]));
        start += counts[i];
        take_action(*positionals[i], slice, ns);
      }
      // Positionals matched with no strings are dropped as well, so an optional one that has taken
      // its default is not offered later strings.
      positionals.erase(positionals.begin(),
                        positionals.begin() + static_cast<std::ptrdiff_t>(counts.size()));
      return start;
    };

    auto consume_optional = [&](std::size_t start) -> std::size_t {
      // The position must hold an option; the main loop moves to one before it calls.
      OptionTuple t = option_at.at(start);
      const Action* action = t.action;
      std::string option_string = t.option_string;
      std::optional<std::string> explicit_arg = t.explicit_arg;
      struct Step {
        const Action* action;
        std::vector<std::string> args;
      };
      // Actions are collected first and run only after the whole string has been read. With "-hx"
      // and no "-x" option, the error is raised before the help action can end the parse.
      std::vector<Step> steps;
      std::size_t stop = start + 1;
      for (;;) {
        if (action == nullptr) {
          // Only the option string is set aside. A value after it keeps its letter "A" and may
          // still be taken by a positional.
          extras.push_back(args[start]);
          return start + 1;
        }
        if (explicit_arg) {
          // Matching against a lone "A" asks whether the action takes a value: 0 for a flag, 1 for
          // an option with one.
          std::size_t count = match_argument(*action, "A");
          if (count == 0 && option_string[1] != '-' && !explicit_arg->empty()) {
            // "-xyz" as "-x -y -z" when -x takes no value.
            steps.push_back({action, {}});
            // Suppose "-a" takes no value and the string is "-abv". The next option is "-b" with
            // "v" left as its explicit argument, which the next round uses as its value or as
            // further flags. For "-ab" nothing is left, so "-b" looks for its value in the
            // following strings.
            option_string = std::string("-") + (*explicit_arg)[0];
            std::string tail = explicit_arg->substr(1);
            if (const Action* next = find_option(option_string)) {
              action = next;
              explicit_arg = tail.empty() ? std::nullopt : std::optional<std::string>(tail);
            } else {
              throw ArgumentError{detail::action_name(*action),
                                  "ignored explicit argument " + py_str_repr(*explicit_arg)};
            }
          } else if (count == 1) {
            // The value came within the same string, so the next string stays untouched.
            stop = start + 1;
            steps.push_back({action, {*explicit_arg}});
            break;
          } else {
            throw ArgumentError{detail::action_name(*action),
                                "ignored explicit argument " + py_str_repr(*explicit_arg)};
          }
        } else {
          std::size_t first = start + 1;
          std::size_t count = match_argument(*action, pattern.substr(first));
          stop = first + count;
          steps.push_back(
              {action, std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(first),
                                                args.begin() + static_cast<std::ptrdiff_t>(stop))});
          break;
        }
      }
      for (const auto& s : steps) take_action(*s.action, s.args, ns);
      return stop;
    };

    std::size_t start = 0;
    // Runs until the last option is passed. The condition also guarantees that lower_bound finds
    // an entry. A sub-command can move the start beyond several options at once, which is why the
    // next option is looked up afresh each round.
    while (!option_at.empty() && start <= option_at.rbegin()->first) {
      std::size_t next = option_at.lower_bound(start)->first;
      // With an option right here, positionals are not tried: an optional one would match no
      // strings and be used up before its value came.
      if (start != next) {
        std::size_t end = consume_positionals(start);
        if (end > start) {
          start = end;
          continue;
        }
        start = end;
      }
      if (option_at.count(start) == 0) {
        // No positional fits the strings before the next option, so they are left over.
        extras.insert(extras.end(), args.begin() + static_cast<std::ptrdiff_t>(start),
                      args.begin() + static_cast<std::ptrdiff_t>(next));
        start = next;
      }
      start = consume_optional(start);
    }
    // Runs even when no strings remain, since an optional positional can still match nothing and
    // take its default.
    std::size_t stop = consume_positionals(start);
    extras.insert(extras.end(),
                  args.begin() + static_cast<std::ptrdiff_t>(std::min(stop, args.size())),
                  args.end());

    std::vector<std::string> missing;
    // Checked after all actions have run. A child parser makes its own check while its action
    // runs, so its missing arguments are reported before the parent's.
    for (const auto& a : actions_)
      if (a.required && seen_.count(&a) == 0) missing.push_back(detail::action_name(a));
    if (!missing.empty()) error("the following arguments are required: " + join(missing, ", "));
    return extras;
  }

  const CommandSpec& spec_;
  std::string prog_;
  std::vector<Action> actions_;
  std::vector<std::pair<std::string, const Action*>> options_;  // in declaration order
  std::set<const Action*> seen_;
  std::vector<std::string> unrecognized_;  // left over by a sub-command's parser
};

}  // namespace

// Expects the arguments without the program name, which comes from the root spec. Both help and
// errors leave by ParseExit, with 0 and 2, so a returned namespace means that every string was
// taken.
Value parse_arguments(const CommandSpec& root, const std::vector<std::string>& argv) {
  Parser parser(root, root.name);
  Value ns = Value::dict();
  std::vector<std::string> extras = parser.parse_known_args(argv, ns);
  if (!extras.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < extras.size(); ++i) joined += (i ? " " : "") + extras[i];
    // Leftovers from all levels arrive here together, so this error shows the root command's usage
    // even for a string given to a sub-command.
    parser.error("unrecognized arguments: " + joined);
  }
  return ns;
}

}  // namespace zelmar::cli
