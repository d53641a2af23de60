// The parser's view of a command: its arguments as argparse's actions, in argparse's order
// (help first, then the declared arguments, then the sub-command choice).
#pragma once

#include <string>
#include <vector>

#include "zelmar_cli/arg_parser.hpp"

namespace zelmar::cli::detail {

enum class Nargs { One, Optional, Zero, Parser };
enum class ActionKind { Store, StoreTrue, Help, SubCommands };

struct Action {
  std::vector<std::string> option_strings;  // empty for positionals
  std::string dest;                         // "" for help (stores nothing)
  ActionKind kind = ActionKind::Store;
  Nargs nargs = Nargs::One;
  std::vector<std::string> choices;
  bool required = false;
  bool integer = false;
  Value default_value;
  std::optional<std::string> help;
  const CommandSpec* owner = nullptr;  // for SubCommands: the command whose sub-commands these are

  bool is_positional() const { return option_strings.empty(); }
};

std::vector<Action> actions_of(const CommandSpec& spec);

// The text that stands for the action's value: "{a,b}" for choices, else the field (upper case
// for options).
std::string metavar_of(const Action& a);

// argparse's name of an action in error messages: "--solver", "-h/--help", "model".
std::string action_name(const Action& a);

}  // namespace zelmar::cli::detail
