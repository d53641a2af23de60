#include "platform/compiler/opl_compiler.hpp"

#include <algorithm>
#include <cstdio>

#include "grb_emitter/grb_emitter.hpp"
#include "platform/compiler/core/dat_parser.hpp"
#include "platform/compiler/core/model_compiler.hpp"
#include "shared_types/errors.hpp"
#include "shared_types/large_stack.hpp"
#include "shared_types/size_limits.hpp"
#include "shared_types/utf8.hpp"
#include "shared_types/work_stop.hpp"
#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::platform {

namespace {

// Memory one step of evaluating the data may leave behind (a value in a mapping: measured at
// about 80 bytes), with a margin.
constexpr std::uint64_t BYTES_PER_EVAL_STEP = 128;

// The column of the first character of `line` that is not a blank (1 when there is none): where
// a fault known only by its line is shown.
int first_column(std::string_view source, int line) {
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) {
    at = source.find('\n', at);
    if (at == std::string_view::npos) return 1;
    ++at;
  }
  int column = 1;
  while (at < source.size() && (source[at] == ' ' || source[at] == '\t')) {
    ++at;
    ++column;
  }
  return at < source.size() && source[at] != '\n' && source[at] != '\r' ? column : 1;
}

// The back end's run, its errors shown at their place in the model.
template <class Generator>
std::string generate(Generator& gen, std::string_view model_text, std::string_view model_name) {
  try {
    return gen.generate_code();
  } catch (PyError& e) {
    show_model_place(e, model_text, model_name);
    throw;
  }
}

// compile_model's work, on the calling thread's stack.
CompileResult compile_here(const std::string& model_text,
                           const std::optional<std::string>& data_text, const std::string& solver,
                           const std::optional<std::uint64_t>& max_size, bool program_as_data,
                           const SourceNames& names) {
  check_source_utf8(model_text, "Model error", names.model);
  if (data_text) check_source_utf8(*data_text, "Data error", names.data);
  std::optional<std::string_view> data;
  if (data_text) data = std::string_view(*data_text);
  ModelLimits limits;
  // A larger model may take as many more steps to evaluate its data, as many as the machine's
  // memory holds the values of (each step may make one).
  if (max_size) {
    const std::uint64_t wanted = *max_size > UINT64_MAX / 4 ? UINT64_MAX : *max_size * 4;
    const std::uint64_t room = sizes::available_memory_bytes() / BYTES_PER_EVAL_STEP;
    limits.max_eval_steps = std::max(limits.max_eval_steps, std::min(wanted, room));
  }
  ParsedModel parsed = parse_model(model_text, data, limits, names);

  // The back end rewrites nodes in place, so it gets a tree of its own. The data mapping it
  // copies itself: it replaces entries of its copy and never changes a value in place, so the
  // values (millions of them in a large model) are shared rather than cloned.
  CompileResult result;
  result.ast = parsed.ast.clone();
  parsed.ast = Value();  // not read again: a long model's tree is large
  result.data_dict = parsed.data_dict;
  if (solver == "gurobi") {
    grb_emitter::GurobiCodeGenerator gen(result.ast, parsed.data_dict);
    if (max_size) gen.size_limits = sizes::raised_size_limits(*max_size);
    result.code = generate(gen, model_text, names.model);
    result.script_places = std::move(gen.script_places);
    for (const auto& kv : gen.gurobi_var_map) result.variable_targets.push_back(kv.second.as_str());
    return result;
  }
  sparse_emitter::SciPyCSCCodeGenerator gen(result.ast, parsed.data_dict);
  if (max_size) gen.size_limits = sizes::raised_size_limits(*max_size);
  gen.program_as_data = program_as_data;
  result.code = generate(gen, model_text, names.model);
  result.program = std::move(gen.lowered);
  return result;
}

}  // namespace

void check_source_utf8(std::string_view text, std::string_view what, std::string_view name) {
  const std::optional<Utf8Fault> fault = utf8_first_fault(text);
  if (!fault) return;
  const std::size_t line_start = text.rfind('\n', fault->start);
  const std::size_t from = line_start == std::string_view::npos ? 0 : line_start + 1;
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + from, '\n')) + 1;
  // The column counts characters, each byte that is not UTF-8 as one, as the quoted line shows
  // them; a byte-order mark at the start is not shown and not counted.
  std::string_view before = text.substr(from, fault->start - from);
  if (line == 1 && before.starts_with("\xEF\xBB\xBF")) before.remove_prefix(3);
  const int column = static_cast<int>(utf8_length(before)) + 1;
  std::string bytes;
  for (std::size_t k = fault->start; k < fault->end; ++k) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02x", static_cast<unsigned char>(text[k]));
    bytes += hex;
  }
  const std::string message =
      "the " + std::string(name.empty() ? "text" : "file") + " is not UTF-8 (" +
      (fault->end - fault->start == 1 ? "byte" : "bytes") + bytes + " here): save it as UTF-8";
  throw SemanticError(format_source_error(what, SourceText{text, name}, line, column, message),
                      line, column);
}

void show_model_place(PyError& e, std::string_view model_text, std::string_view model_name) {
  std::optional<SourcePos> pos = e.source_pos();
  if (const auto* semantic = dynamic_cast<const SemanticError*>(&e);
      semantic && semantic->lineno()) {
    const int line = *semantic->lineno();
    const int column = semantic->column().value_or(pos && pos->line == line ? pos->column : 0);
    pos = SourcePos{line, column};
  }
  if (!pos || pos->line < 1) return;
  if (pos->column < 1) pos->column = first_column(model_text, pos->line);
  e.show_at(*pos, format_source_error("Model error", SourceText{model_text, model_name}, pos->line,
                                      pos->column, e.message()));
}

CompileResult OPLCompiler::compile_model(const std::string& model_text,
                                         const std::optional<std::string>& data_text,
                                         const std::string& solver) {
  if (solver != "scipy" && solver != "gurobi")
    throw ValueError("unknown solver back end '" + solver + "' (expected 'scipy' or 'gurobi')");
  // Lowering, evaluating and printing walk expression trees recursively; a long explicit sum is
  // a tree as high as it has terms, so all of it runs on a stack sized for the depth limit.
  return with_large_stack([&] {
    return stoppable(check_stop, [&] {
      return compile_here(model_text, data_text, solver, max_size, program_as_data, names);
    });
  });
}

}  // namespace zelmar::platform
