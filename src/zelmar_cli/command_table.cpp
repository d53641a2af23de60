// The command tree of zelmar, its fall-back fields and the dispatch.
#include "platform/solve_runner/child_process.hpp"
#include "zelmar_cli/cli.hpp"
#include "zelmar_cli/commands.hpp"
#include "zelmar_cli/output.hpp"

namespace zelmar::cli {

namespace {

// Builds the table of zelmar's commands and runs the one an invocation names. Small builders make
// argument and command specs, build_tree assembles them, and command_tree keeps the result for the
// life of the process. main parses through parse_command_line, which fills absent fields with
// fall-backs, then walks the table along the chosen names to a handler. The field names tie the
// parts together: the specs write them, the fall-backs repeat them and the handlers read them, so
// a rename must reach all three. The name lists are copied into the table when it is first built.
const std::vector<std::string> kProviders = {"openai", "google", "ollama"};
// The insight command passes "gurobi" on and solves with "scipy" for any other name, so a solver
// added here also needs a case there.
const std::vector<std::string> kSolvers = {"highs", "gurobi"};

// The base for the other option builders: form stays Option, any text is allowed, and the default
// stays None until a caller changes it.
ArgumentSpec option(std::string name, std::string dest, std::string help) {
  ArgumentSpec a;
  a.name = std::move(name);
  a.dest = std::move(dest);
  a.help = std::move(help);
  return a;
}

// Passing Value() as the default keeps "not given" apart from a real choice; llm_options then
// leaves the provider unset instead of naming one.
ArgumentSpec choice(std::string name, std::string dest, std::vector<std::string> choices,
                    Value dflt, std::string help) {
  ArgumentSpec a = option(std::move(name), std::move(dest), std::move(help));
  a.choices = std::move(choices);
  a.default_value = std::move(dflt);
  return a;
}

// Takes and returns the spec by value, so it can wrap a builder call in place, as in
// required(option(...)).
ArgumentSpec required(ArgumentSpec a) {
  a.required = true;
  return a;
}

// Changes only the form. The spec's default stays None; the false for a command without the flag
// comes from field_fallbacks.
ArgumentSpec flag(std::string name, std::string dest, std::string help) {
  ArgumentSpec a = option(std::move(name), std::move(dest), std::move(help));
  a.form = ArgForm::Flag;
  return a;
}

ArgumentSpec positional(std::string dest, std::optional<std::string> help, bool optional = false) {
  ArgumentSpec a;
  // Copied before the next line moves dest away; in the other order the name would be read from a
  // moved-from string.
  a.name = dest;
  a.dest = std::move(dest);
  a.form = optional ? ArgForm::OptionalPositional : ArgForm::Positional;
  a.help = std::move(help);
  return a;
}

// Shared by generate and insight. The 5 stands again in field_fallbacks and in iterations_of, so a
// new default has to be changed in all three places.
ArgumentSpec iterations() {
  ArgumentSpec a = option("--iterations", "iterations", "Max iterations for generative loop");
  a.integer = true;
  a.default_value = 5;
  return a;
}

// Raises the size limits for a machine with more memory than the default assumes.
ArgumentSpec max_size() {
  ArgumentSpec a = option("--max-size", "max_size",
                          "Largest number of columns, and of constraint rows, a model may build "
                          "(default: as many as this machine's available memory holds)");
  // No default is set, so leaving the option out yields None rather than a number, the same as the
  // fall-back for max_size.
  a.integer = true;
  return a;
}

// Makes a leaf: subcommand_dest stays empty, which is what ends the walk in main at this command.
CommandSpec command(std::string name, std::string help, std::vector<ArgumentSpec> arguments,
                    Handler handler) {
  CommandSpec c;
  c.name = std::move(name);
  c.help = std::move(help);
  c.arguments = std::move(arguments);
  c.handler = handler;
  return c;
}

CommandSpec build_tree() {
  // Built by hand because positional() takes neither choices nor a default.
  ArgumentSpec list_provider = positional("provider", std::nullopt, true);
  list_provider.choices = kProviders;
  list_provider.default_value = "openai";

  // Has no handler of its own: when "genai" is the last command named, main reports an unknown
  // command and returns 2.
  CommandSpec genai;
  genai.name = "genai";
  genai.help = "Generative AI utilities";
  // Must differ from the root's "command", because both choices sit side by side in one flat dict:
  // "zelmar genai ask" gives command = "genai" and genai_cmd = "ask".
  genai.subcommand_dest = "genai_cmd";
  genai.subcommands = {
      command(
          "list-models", "List LLM models",
          {list_provider, option("--prefix", "prefix", "Optional prefix filter for model listing")},
          run_genai_list_models),
      command("list-methods", "List generative methods", {}, run_genai_list_methods),
      command(
          "generate", "Generate model+data from a prompt",
          {positional("prompt", "Prompt for generation"),
           required(option("--model-file", "model_file", "Path to write generated model (.mod)")),
           required(option("--data-file", "data_file", "Path to write generated data (.dat)")),
           option("--llm-model", "llm_model", "LLM model name (e.g. gpt-5)"),
           choice("--provider", "provider", kProviders, Value(),
                  "LLM provider to use for generation"),
           iterations(), option("--out-file", "out_file", "Write generation statistics to file")},
          run_genai_generate),
      command(
          "insight", "Generate, solve, and summarise solution in lay terms (markdown)",
          {positional("prompt", "Prompt for insight generation"),
           choice("--provider", "provider", kProviders, Value(),
                  "LLM provider to use for generation/feedback"),
           option("--llm-model", "llm_model", "LLM model name (e.g. gpt-5)"), iterations(),
           choice("--solver", "solver", kSolvers, "highs",
                  "Solver to use for solving the generated model"),
           option("--out-file", "out_file", "Write markdown insight to file instead of stdout")},
          run_genai_insight),
      command("ask", "Ask for feedback on an existing model+data",
              {positional("prompt", "Prompt for feedback"),
               required(option("--model-file", "model_file", "Path to model (.mod)")),
               required(option("--data-file", "data_file", "Path to data (.dat)")),
               option("--llm-model", "llm_model", "LLM model name (e.g. gpt-5)"),
               choice("--provider", "provider", kProviders, Value(), "LLM provider to use"),
               option("--out-file", "out_file", "Write feedback JSON to file")},
              run_genai_ask),
  };

  CommandSpec root;
  root.name = "zelmar";
  root.description = "Zelmar command-line interface";
  root.subcommand_dest = "command";
  root.handler = run_ide;  // no sub-command: the IDE
  // The list copies genai, so that node must be complete by this point; later changes to the local
  // would not reach the tree.
  root.subcommands = {
      command("ide", "Launch the Zelmar IDE",
              {flag("--debug", "debug", "Enable debug mode / verbose logging")}, run_ide),
      command(
          "solve", "Solve a model",
          {positional("model", "Path to model (.mod)"),
           positional("data", "Optional data (.dat)", true),
           choice("--solver", "solver", kSolvers, "highs", "Solver to use (default highs)"),
           choice("--out", "out", {"json", "py"}, "json", "Output format"),
           option("--out-file", "out_file", "Write output to file instead of stdout"), max_size()},
          run_solve),
      genai,
  };
  return root;
}

// Every field exists after a parse; one that the chosen command does not define holds this value.
const std::vector<std::pair<std::string, Value>>& field_fallbacks() {
  // A field new to the tree needs a row here too, or handlers of other commands would get a dict
  // without it.
  static const std::vector<std::pair<std::string, Value>> fallbacks = {
      {"command", Value()},   {"debug", false},       {"model", Value()},
      {"data", Value()},      {"solver", "highs"},    {"out", Value()},
      {"out_file", Value()},  {"genai_cmd", Value()}, {"provider", Value()},
      {"prefix", Value()},    {"prompt", Value()},    {"model_file", Value()},
      {"data_file", Value()}, {"llm_model", Value()}, {"iterations", 5},
      {"max_size", Value()}};
  return fallbacks;
}

}  // namespace

const CommandSpec& command_tree() {
  // Built once, on the first call. main keeps pointers to nodes inside it, so the tree must stay
  // constant and outlive the dispatch.
  static const CommandSpec tree = build_tree();
  return tree;
}

Value parse_command_line(const std::vector<std::string>& argv) {
  Value args = parse_arguments(command_tree(), argv);
  // Runs after the parse and tests presence, not value, so a field the parser has set is kept even
  // when it holds None.
  for (const auto& [field, value] : field_fallbacks())
    if (!args.has(field)) args.set(field, value);
  return args;
}

int main(const std::vector<std::string>& argv) {
  const CommandSpec& root = command_tree();
  Value args;
  try {
    args = parse_command_line(argv);
  } catch (const ParseExit& e) {
    // The help or error text is already printed when this is thrown, so only the code is left to
    // pass on.
    return e.code;
  }

  // Follow the chosen sub-commands down the tree; the last one named runs.
  const CommandSpec* node = &root;
  // For "genai ask" the walk goes from root to genai to ask, and stops there because ask has an
  // empty subcommand_dest.
  while (!node->subcommand_dest.empty()) {
    Value chosen = args.get(node->subcommand_dest);
    // None means no deeper command was named, so the current node runs; with no command at all
    // that is the root, whose handler opens the IDE.
    if (!chosen.is_str()) break;
    const CommandSpec* next = nullptr;
    // The scan does not stop at a match, so among equal names the last would win; names must be
    // unique within one list.
    for (const auto& sub : node->subcommands)
      if (sub.name == chosen.as_str()) next = &sub;
    if (next == nullptr) break;
    node = next;
  }
  if (node->handler == nullptr) {
    write_stderr("Unknown command\n");
    return 2;
  }
  // An empty --out-file names no file: the result would go to standard output unasked.
  if (Value out_file = args.get(Value("out_file"));
      out_file.is_str() && out_file.as_str().empty()) {
    // Refused before the handler starts, so no model is generated or solved for a result that has
    // nowhere to go.
    write_stderr("Error: --out-file needs a file name; it was given an empty one\n");
    return 2;
  }
  // Comes before the handler because the handler is what writes the output file; the check above
  // has already ruled out an empty name.
  if (args.get(Value("out_file")).is_str()) platform::detail::watch_temporaries_for_kills();
  return node->handler(args);
}

}  // namespace zelmar::cli
