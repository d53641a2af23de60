// A small command-line parser that behaves as Python's argparse does for the shapes the zelmar
// tree uses: options with a value (choices, integers, required), flags, one required and one
// optional positional, and nested sub-commands. It keeps argparse's observable behaviour: the
// usage and help layout at 80 columns, the error lines ("zelmar solve: error: ...") and exit code
// 2, unambiguous abbreviations of long options, "--opt=value", "--", negative numbers as values,
// and the order in which arguments are taken (help ends the parse where it stands).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared_types/value.hpp"

namespace zelmar::cli {

// What a sub-command runs with the parsed arguments; returns the exit code.
using Handler = int (*)(const Value& args);

enum class ArgForm {
  Option,              // --name VALUE
  Flag,                // --name (true when given)
  Positional,          // required positional
  OptionalPositional,  // positional that may be left out (argparse nargs='?')
};

struct ArgumentSpec {
  std::string name;  // "--solver" for options and flags, the field for positionals
  std::string dest;  // field of the parsed arguments
  ArgForm form = ArgForm::Option;
  std::vector<std::string> choices;  // empty: any text
  bool required = false;             // options only
  bool integer = false;              // the value is converted as Python's int() does
  Value default_value;               // None unless set
  std::optional<std::string> help;
};

// One node of the command tree: a program or sub-command with its arguments, its own
// sub-commands and the handler that runs when it is the last command named.
struct CommandSpec {
  std::string name;
  std::optional<std::string> help;         // its line in the parent's list
  std::optional<std::string> description;  // shown under its usage
  std::vector<ArgumentSpec> arguments;
  std::string subcommand_dest;  // field holding the chosen sub-command ("" when none)
  std::vector<CommandSpec> subcommands;
  Handler handler = nullptr;  // null: nothing to run here
};

// Thrown once help (code 0) or a usage error (code 2) has been printed.
struct ParseExit {
  int code;
};

// Parses `argv` (without the program name) against the tree rooted at `root`, whose name is the
// program name. Returns the parsed arguments as a dict of field to value (None, bool, int, str).
Value parse_arguments(const CommandSpec& root, const std::vector<std::string>& argv);

// The help and usage texts of a command, `prog` being its full name ("zelmar genai ask").
std::string format_help(const CommandSpec& spec, const std::string& prog);
std::string format_usage(const CommandSpec& spec, const std::string& prog);

}  // namespace zelmar::cli
