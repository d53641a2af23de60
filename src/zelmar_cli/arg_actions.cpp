/*
 * Turns a command's declaration into the ordered list of actions that the parser works from, and
 * spells the texts that stand for an action in messages.
 */
#include "zelmar_cli/arg_actions.hpp"

namespace zelmar::cli::detail {

std::vector<Action> actions_of(const CommandSpec& spec) {
  std::vector<Action> actions;
  Action help;
  help.option_strings = {"-h", "--help"};
  help.kind = ActionKind::Help;
  help.nargs = Nargs::Zero;
  help.help = "show this help message and exit";
  actions.push_back(help);
  for (const auto& arg : spec.arguments) {
    Action a;
    a.dest = arg.dest;
    a.choices = arg.choices;
    a.integer = arg.integer;
    a.default_value = arg.default_value;
    a.help = arg.help;
    switch (arg.form) {
      case ArgForm::Option:
        a.option_strings = {arg.name};
        a.required = arg.required;
        break;
      case ArgForm::Flag:
        a.option_strings = {arg.name};
        a.kind = ActionKind::StoreTrue;
        a.nargs = Nargs::Zero;
        // A flag starts as false whatever default the declaration gives, so that only its presence
        // yields true.
        a.default_value = false;
        break;
      case ArgForm::Positional:
        a.required = true;
        break;
      case ArgForm::OptionalPositional:
        a.nargs = Nargs::Optional;
        break;
    }
    actions.push_back(a);
  }
  if (!spec.subcommands.empty()) {
    // Left not required: a command line without a sub-command still parses, and the destination
    // keeps the action's default.
    Action sub;
    sub.dest = spec.subcommand_dest;
    sub.kind = ActionKind::SubCommands;
    sub.nargs = Nargs::Parser;
    for (const auto& c : spec.subcommands) sub.choices.push_back(c.name);
    // The action points into the caller's spec, which must therefore outlive the list.
    sub.owner = &spec;
    actions.push_back(sub);
  }
  return actions;
}

std::string metavar_of(const Action& a) {
  // Choices win over both forms below, so an option with choices shows the set and not its
  // upper-case field.
  if (!a.choices.empty()) {
    std::string m = "{";
    for (std::size_t i = 0; i < a.choices.size(); ++i) m += (i ? "," : "") + a.choices[i];
    return m + "}";
  }
  if (a.is_positional()) return a.dest;
  std::string upper = a.dest;
  for (auto& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return upper;
}

std::string action_name(const Action& a) {
  if (!a.option_strings.empty()) {
    std::string n;
    for (std::size_t i = 0; i < a.option_strings.size(); ++i)
      n += (i ? "/" : "") + a.option_strings[i];
    return n;
  }
  return a.dest;
}

}  // namespace zelmar::cli::detail
