/*
 * Builds the MCP server object: the incoming settings are completed and checked once, then frozen
 * and shared by the tool handlers registered on it. A handler receives its arguments as a vector
 * in the order of its parameter list and picks them by index, so list and indexes must change
 * together. Listing is done here, while generation, feedback and the insight run are passed on to
 * functions that take the same shared settings. Handlers that may carry provider or model text are
 * wrapped so that results and error texts pass through a redactor before they leave. The help text
 * with a sample client configuration is rendered separately.
 */
#include "mcp_servers/orvane_mcp.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "mcp_servers/boundary_checks.hpp"
#include "mcp_servers/secret_redaction.hpp"
#include "mcp_servers/worker_thread.hpp"
#include "platform/genai/method_table.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::mcp_servers {

using platform::mcp::ParamType;
using platform::mcp::Tool;
using platform::mcp::ToolFunction;
using platform::mcp::ToolParam;

const char* const LIST_PROVIDERS_TOOL_DOC =
    "Return supported LLM provider identifiers.\n"
    "\n"
    "    Returns a list of canonical provider names as strings, for example\n"
    "    ``[\"openai\", \"google\", \"ollama\"]``.\n"
    "\n"
    "    Returns:\n"
    "        A list of provider name strings.\n"
    "    ";

const char* const LIST_MODELS_TOOL_DOC =
    "List available LLM models for a provider.\n"
    "\n"
    "    The ``provider`` argument is normalized, so aliases are accepted (for\n"
    "    example ``gemini`` for ``google``). When ``prefix`` is supplied, the\n"
    "    returned models are filtered to those that start with the prefix.\n"
    "\n"
    "    Args:\n"
    "        provider: Provider identifier (e.g. \"openai\", \"google\", \"ollama\").\n"
    "        prefix: Optional prefix to filter model names.\n"
    "\n"
    "    Returns:\n"
    "        A list of model names (strings). The exact format depends on the\n"
    "        provider but is typically a list of model identifier strings.\n"
    "\n"
    "    Raises:\n"
    "        ValueError: If an unsupported provider is supplied.\n"
    "    ";

const char* const LIST_METHODS_TOOL_DOC =
    "List available generative method choices.\n"
    "\n"
    "    Returns:\n"
    "        A list of ``(display_name, method_id)`` pairs, where ``display_name``\n"
    "        is a human-friendly label and ``method_id`` is the identifier with\n"
    "        which the MCP client selects the method.\n"
    "    ";

// The two file endings named here are the ones the handler passes to writable_path, so text and
// handler have to change together.
const char* const GENERATE_TOOL_DOC =
    "Generate an OPL model and data file from a natural-language prompt.\n"
    "\n"
    "    This operation may be long-running. It uses a generative language model\n"
    "    to produce a ``.mod`` model file and a ``.dat`` data file at the given\n"
    "    output paths, which it writes as a side effect, and returns statistics\n"
    "    and metadata describing the generation and refinement.\n"
    "\n"
    "    The generative backends need provider credentials in environment\n"
    "    variables, for example ``OPENAI_API_KEY`` or ``GEMINI_API_KEY``.\n"
    "\n"
    "    Args:\n"
    "        prompt: Natural-language description of the optimization problem.\n"
    "        model_file: Path where the generated ``.mod`` file is written.\n"
    "        data_file: Path where the generated ``.dat`` file is written.\n"
    "        llm_model: Optional explicit model identifier.\n"
    "        provider: Optional provider override.\n"
    "        iterations: Number of refinement iterations to run.\n"
    "\n"
    "    Paths are taken inside the server's workspace root (relative to it, or\n"
    "    absolute inside it).\n"
    "\n"
    "    Returns:\n"
    "        A dictionary of generation statistics and metadata. Its keys\n"
    "        (typically timing, the chosen model and per-iteration diagnostics)\n"
    "        depend on the backend.\n"
    "\n"
    "    Raises:\n"
    "        Errors of the LLM client and of file I/O are propagated.\n"
    "    ";

const char* const ASK_TOOL_DOC =
    "Ask an LLM for feedback on an existing OPL model and data file.\n"
    "\n"
    "    The tool reads the model and data from the given file paths and sends\n"
    "    a feedback request to the configured provider. The answer may be plain\n"
    "    text or a structured mapping with richer metadata (for example a score,\n"
    "    suggested edits or structured comments), depending on the backend.\n"
    "\n"
    "    Args:\n"
    "        prompt: The question or feedback request about the model and data.\n"
    "        model_file: Path to an existing ``.mod`` file, read by the tool.\n"
    "        data_file: Path to an existing ``.dat`` file, read by the tool.\n"
    "        llm_model: Optional model name.\n"
    "        provider: Optional provider.\n"
    "\n"
    "    Paths are taken inside the server's workspace root (relative to it, or\n"
    "    absolute inside it).\n"
    "\n"
    "    Returns:\n"
    "        Feedback text or a structured mapping, depending on the backend.\n"
    "\n"
    "    Raises:\n"
    "        Errors of file I/O or of the LLM client are propagated.\n"
    "    ";

// The promise that the directory stays rests on insight_tool calling folder.keep(): it does so
// before it returns an answer and also when generation fails with an ordinary error. A cancelled
// call or a generation that runs into the time limit skips keep(), and the folder goes with its
// ScratchDir.
const char* const INSIGHT_TOOL_DOC =
    "Generate, solve, and provide insights on an optimization problem from a prompt.\n"
    "\n"
    "    The tool creates a model/data pair in a persistent temporary directory,\n"
    "    attempts to solve the generated problem and produces a non-technical\n"
    "    summary of the results.\n"
    "\n"
    "    Returns:\n"
    "        A dictionary with:\n"
    "        - ``model_path``: path to the generated ``.mod`` file\n"
    "        - ``data_path``: path to the generated ``.dat`` file\n"
    "        - ``stats``: generation statistics\n"
    "        - ``results``: solver output or an error payload\n"
    "        - ``feedback``: the LLM's explanation or an error payload\n"
    "        - ``markdown``: a human-readable markdown summary\n"
    "\n"
    "    Retention and cleanup:\n"
    "        The artifacts are written into a persistent directory under the\n"
    "        system temporary directory whose name begins with ``zelmar_mcp_``\n"
    "        (for example ``/tmp/zelmar_mcp_k2j4x9/``). The directory and its\n"
    "        files are not removed by the tool, so that the MCP client can use\n"
    "        the ``.mod`` and ``.dat`` files after the call returns. The returned\n"
    "        ``model_path`` and ``data_path`` point to the exact files; callers\n"
    "        are responsible for removing the artifact directory when it is no\n"
    "        longer needed, by hand or with an explicit cleanup tool.\n"
    "    ";

const std::vector<std::pair<std::string, std::string>>& METHODS() {
  return platform::generative_methods();
}

namespace {

// Every result and every error text of a tool with the providers' keys blanked out: a provider
// or a language model may echo a key in an answer or an error body.
ToolFunction without_secrets(ToolFunction tool) {
  // The returned function owns the wrapped tool, because it is called long after registration. The
  // redactor is made anew on each call, so it works from the environment as it is at that moment,
  // not as it was when the server was built.
  return [tool = std::move(tool)](const std::vector<Value>& args) -> Value {
    SecretRedactor redactor = SecretRedactor::from_environment();
    try {
      // The tool runs inside the try block, so errors from its argument checks, which may quote
      // what the caller sent, are redacted as well as those of the provider work.
      return redactor.value(tool(args));
    } catch (const PyError& e) {
      std::string text = redactor.text(e.what());
      // An unchanged text rethrows the caught object itself, so handlers further up still see its
      // real class. Only a text that did change needs a new object, and that one carries over the
      // type name, for example "ValueError".
      if (text == e.what()) throw;
      throw PyError(e.type_name(), text);
    } catch (const std::exception& e) {
      // Other exceptions have no type name to carry over, so a redacted one goes on as a plain
      // runtime_error with the new text.
      std::string text = redactor.text(e.what());
      if (text == e.what()) throw;
      throw std::runtime_error(text);
    }
  };
}

// Checks the three required texts and the two optional ones of generate_tool and ask_tool.
void check_generation_texts(const std::vector<Value>& args) {
  // Relies on generate_tool and ask_tool declaring the same first five parameters in the same
  // order. It must run before the handlers call as_str() on these values; the sixth argument of
  // generate_tool, the iterations, is left to bind_iterations.
  check_text_argument("prompt", args[0]);
  check_text_argument("model_file", args[1]);
  check_text_argument("data_file", args[2]);
  check_text_argument("llm_model", args[3], true);
  check_text_argument("provider", args[4], true);
}

// Turns the method table into a list of two-element tuples, display name first and id second, in
// the table's order.
Value methods_value() {
  Value out = Value::list();
  for (const auto& [name, id] : METHODS()) out.items().push_back(Value::tuple({name, id}));
  return out;
}

}  // namespace

// Answers even when the enumeration fails: the list is built inside the try block, so a failure
// halfway drops the partial list and gives the fixed one. An empty provider_values counts as a
// failure too, since calling it throws std::bad_function_call. Aliases such as "gemini" are not in
// the fixed list.
Value list_providers(const GenerativePackage& package) {
  try {
    Value out = Value::list();
    for (const std::string& id : package.provider_values()) out.items().push_back(Value(id));
    return out;
  } catch (const std::exception&) {
    return Value::list({"openai", "google", "ollama"});
  }
}

Value list_models(const GenerationSettings& settings, const Value& provider, const Value& prefix) {
  check_text_argument("provider", provider, true);
  check_text_argument("prefix", prefix, true);
  // An unsupported name fails here, on the calling thread, before any worker is started. The
  // choice of lister below compares against canonical ids, so it needs this result and not the
  // caller's spelling: "gemini" becomes "google" and then selects list_gemini_models.
  std::string id = _normalize_provider(provider);
  const GenerativePackage& p = settings.package;
  // The last branch takes whatever is neither "openai" nor "google", which today leaves "ollama".
  // A further id accepted by _normalize_provider needs its own branch, or it would be sent to the
  // Ollama lister.
  GenerativePackage::Lister lister = id == "openai"   ? p.list_openai_models
                                     : id == "google" ? p.list_gemini_models
                                                      : p.list_ollama_models;
  // An empty prefix is treated like a missing one: both leave this unset, so the lister sees a
  // single form of "no filter".
  std::optional<std::string> given;
  if (prefix.is_str() && !prefix.as_str().empty()) given = prefix.as_str();
  platform::GenaiContext context = provider_context(settings, true);
  // The lister, prefix and context are captured by value because the worker can be abandoned at
  // the time limit and then outlive this call; references to these locals would dangle.
  return _run_in_thread(
      [lister, given, context]() {
        Value out = Value::list();
        for (std::string& name : lister(given, context)) out.items().push_back(Value(name));
        return out;
      },
      CallLimit{settings.call_timeout, "listing the models of " + id});
}

platform::mcp::FastMCP make_orvane_mcp(OrvaneSettings settings) {
  // Must come before the settings are copied into the shared const object below, since the
  // handlers call the package's members without testing whether they are empty.
  settings.generation.package = complete_package(std::move(settings.generation.package));
  // Written as a negated "inside the range" test so that NaN is refused too: both comparisons are
  // false for it, and the negation makes the condition true. A limit of 600 or exactly 31536000
  // passes; 0, -1 and 31536001 throw.
  if (!(settings.generation.call_timeout > 0 &&
        settings.generation.call_timeout <= MAX_CALL_TIMEOUT))
    throw ValueError("the time limit of a call must be a positive number of seconds up to " +
                     std::to_string(static_cast<long long>(MAX_CALL_TIMEOUT)) + " (a year)");
  // The handlers live on in the returned server after this function's parameter is gone, so they
  // hold shared ownership. The const makes the settings the same for every call.
  auto generation = std::make_shared<const GenerationSettings>(settings.generation);
  // With no root configured, the current directory is looked up once, when the server is built,
  // and not again for each call.
  auto files = std::make_shared<const Workspace>(settings.workspace_root.empty()
                                                     ? std::filesystem::current_path().string()
                                                     : settings.workspace_root);

  platform::mcp::FastMCP mcp(ORVANE_MCP_NAME);
  mcp.tool(Tool{"list_providers_tool",
                LIST_PROVIDERS_TOOL_DOC,
                {},
                without_secrets([generation](const std::vector<Value>&) {
                  return list_providers(generation->package);
                })});
  mcp.tool(Tool{"list_models_tool",
                LIST_MODELS_TOOL_DOC,
                {{"provider", ParamType::OptionalText, Value(DEFAULT_PROVIDER), ""},
                 {"prefix", ParamType::OptionalText, Value(), ""}},
                without_secrets([generation](const std::vector<Value>& args) {
                  return list_models(*generation, args[0], args[1]);
                })});
  // Registered without the redaction wrapper: the answer is made from the method table alone, and
  // no argument, provider call or model text enters it.
  mcp.tool(Tool{"list_methods_tool", LIST_METHODS_TOOL_DOC, {}, [](const std::vector<Value>&) {
                  return methods_value();
                }});
  mcp.tool(Tool{"generate_tool",
                GENERATE_TOOL_DOC,
                {{"prompt", ParamType::Text, std::nullopt, ""},
                 {"model_file", ParamType::Text, std::nullopt, ""},
                 {"data_file", ParamType::Text, std::nullopt, ""},
                 {"llm_model", ParamType::OptionalText, Value(), ""},
                 {"provider", ParamType::OptionalText, Value(), ""},
                 {"iterations", ParamType::Integer, Value(5), ""}},
                without_secrets([generation, files](const std::vector<Value>& args) {
                  // Texts, round count and both target paths are settled before generation starts,
                  // so a bad argument is refused without a provider call. The backend receives the
                  // paths that writable_path returned, not the caller's strings, together with the
                  // workspace it writes through.
                  check_generation_texts(args);
                  int iterations = bind_iterations(args[5]);
                  std::string model = files->writable_path("model_file", args[1].as_str(), ".mod");
                  std::string data = files->writable_path("data_file", args[2].as_str(), ".dat");
                  return _generate_with_best_available_backend(*generation, *files,
                                                               args[0].as_str(), model, data,
                                                               iterations, args[3], args[4]);
                })});
  mcp.tool(Tool{"ask_tool",
                ASK_TOOL_DOC,
                {{"prompt", ParamType::Text, std::nullopt, ""},
                 {"model_file", ParamType::Text, std::nullopt, ""},
                 {"data_file", ParamType::Text, std::nullopt, ""},
                 {"llm_model", ParamType::OptionalText, Value(), ""},
                 {"provider", ParamType::OptionalText, Value(), ""}},
                without_secrets([generation, files](const std::vector<Value>& args) {
                  check_generation_texts(args);
                  // Unlike generate_tool, the paths go on as the caller gave them;
                  // _ask_for_feedback does the workspace's checks itself when it reads the files.
                  return _ask_for_feedback(*generation, *files, args[0].as_str(), args[1].as_str(),
                                           args[2].as_str(), args[3], args[4]);
                })});
  mcp.tool(Tool{"insight_tool",
                INSIGHT_TOOL_DOC,
                {{"prompt", ParamType::Text, std::nullopt, ""},
                 {"provider", ParamType::OptionalText, Value(), ""},
                 {"llm_model", ParamType::OptionalText, Value(), ""},
                 {"iterations", ParamType::Integer, Value(5), ""},
                 {"solver", ParamType::Text, Value(ORVANE_DEFAULT_SOLVER), ""}},
                without_secrets([generation](const std::vector<Value>& args) {
                  // The provider comes before the model name here, the reverse of generate_tool
                  // and ask_tool, matching the signature of insight_tool, which also checks its
                  // own arguments. The shared workspace is not captured, because the artifacts go
                  // into a temporary folder with a Workspace of its own.
                  return insight_tool(*generation, args[0], args[1], args[2], args[3], args[4]);
                })});
  return mcp;
}

std::string orvane_mcp_documentation(const std::string& command) {
  // The ordered variant keeps the keys as written, with "servers" before "inputs"; plain json
  // would sort them. json::array() is spelled out because empty braces would not give an empty
  // list. Serialising escapes the command, so a backslash in a path appears doubled, and a command
  // that is not valid UTF-8 makes dump throw.
  nlohmann::ordered_json config = {
      {"servers",
       {{ORVANE_MCP_NAME,
         {{"type", "stdio"}, {"command", command}, {"args", nlohmann::json::array()}}}}},
      {"inputs", nlohmann::json::array()}};
  return "FastMCP server exposing Orvane functionality as MCP tools.\n"
         "\n"
         "This module can be run as a standalone server or integrated into an existing\n"
         "MCP setup. It exposes tools for:\n"
         "\n"
         "- listing available LLM models and generative methods\n"
         "- generating model/data files from natural-language prompts\n"
         "- requesting feedback on an existing model/data pair\n"
         "- running an end-to-end \"insight\" workflow (generate, solve, summarize)\n"
         "\n"
         "Example VS Code MCP config (.vscode/mcp.json):\n"
         "\n" +
         config.dump(2) + "\n";
}

}  // namespace zelmar::mcp_servers
