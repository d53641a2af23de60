// The zelmar command line as a library: the command tree and the entry that runs one invocation.
#pragma once

#include <string>
#include <vector>

#include "zelmar_cli/arg_parser.hpp"

namespace zelmar::cli {

// The whole tree: every sub-command with its help text, arguments and handler. Help, parsing and
// dispatch all read this one table.
const CommandSpec& command_tree();

// The parsed arguments of `argv` (without the program name), every field of the tree present
// (fields the chosen command does not define hold their fall-back). Throws ParseExit after
// printing help or a usage error.
Value parse_command_line(const std::vector<std::string>& argv);

// Parses `argv` (without the program name), runs the one command it names and returns the exit
// code: 0 after help, 2 after a usage error. Failures a command does not handle propagate.
int main(const std::vector<std::string>& argv);

}  // namespace zelmar::cli
