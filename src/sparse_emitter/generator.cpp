// Construction of the generator, and the module logger.
#include <memory>

#include "sparse_emitter/sparse_emitter.hpp"

namespace zelmar::sparse_emitter {

namespace {

constexpr const char* kLogFormat = "[%(levelname)s] %(name)s: %(message)s";

// The logger is prepared when the library is loaded.
[[maybe_unused]] const bool g_module_logger_ready = (ensure_module_log_handler(), true);

logging::Logger& caller_logger_default() {
  logging::Logger& log = logging::Logger::get("SciPyCSCCodeGenerator");
  if (!log.has_handlers()) {
    auto handler = std::make_shared<logging::StreamHandler>(stderr);
    handler->formatter = std::make_shared<logging::Formatter>(kLogFormat);
    log.add_handler(handler);
  }
  log.set_level(logging::INFO);
  return log;
}

}  // namespace

// Loggers live as long as the process (the registry never drops one), so the reference is kept:
// the back end asks for its logger on every hot call.
logging::Logger& module_logger() {
  static logging::Logger& log = logging::Logger::get("zelmar.sparse_emitter");
  return log;
}

void ensure_module_log_handler() {
  logging::Logger& log = module_logger();
  if (log.has_handlers()) return;
  auto handler = std::make_shared<logging::StreamHandler>(stderr);
  handler->level = logging::DEBUG;
  handler->formatter = std::make_shared<logging::Formatter>(kLogFormat);
  log.add_handler(handler);
}

SciPyCSCCodeGenerator::SciPyCSCCodeGenerator(Value ast_arg, Value data_dict_arg,
                                             logging::Logger* logger_arg) {
  if (!ast_arg.is_dict())
    throw TypeError(std::string("ast must be a dict, not ") + ast_arg.type_name());
  if (!data_dict_arg.is_dict() && !data_dict_arg.is_none())
    throw TypeError(std::string("data_dict must be a dict or None, not ") +
                    data_dict_arg.type_name());

  logger = logger_arg ? logger_arg : &caller_logger_default();
  ast = std::move(ast_arg);

  auto working =
      data_dict_arg.is_dict() ? std::make_shared<Dict>(data_dict_arg.as_dict()) : Dict::make();
  data_dict = Value(working);
  data = data_dict;

  // Inline parameters: the data mapping wins over the model, and the first inline declaration of
  // a name wins over later ones.
  Value decls = ast.get("declarations");
  if (!decls.is_none()) {
    if (!decls.is_sequence())
      throw TypeError(std::string("'declarations' must be a list, not ") + decls.type_name());
    for (const Value& decl : decls.items()) {
      if (!decl.is_dict())
        throw TypeError(std::string("a declaration must be a dict, not ") + decl.type_name());
      Value type = decl.get("type");
      if (!(type.is_str() && type.as_str() == "parameter_inline")) continue;
      const Value& name = decl.at("name");
      if (!data_dict.has(name)) data_dict.set(name, decl.at("value"));
    }
  }

  _resolve_param_value = DefaultParamResolver{this};
}

LookupResult DefaultParamResolver::operator()(const std::string& name, const Value& indices,
                                              const Value& env,
                                              bool default_zero_if_missing) const {
  return gen->_resolve_param_value_default(name, indices, env, default_zero_if_missing);
}

bool resolves_by_default(const ParamResolver& resolver, const SciPyCSCCodeGenerator& gen) {
  const ParamResolver* r = &resolver;
  for (int depth = 0; depth < 16 && r; ++depth) {
    if (const auto* d = r->target<DefaultParamResolver>()) return d->gen == &gen;
    const auto* z = r->target<ZeroDefaultForward>();
    if (!z) return false;
    r = z->previous;
  }
  return false;
}

SciPyCSCCodeGenerator::~SciPyCSCCodeGenerator() = default;

}  // namespace zelmar::sparse_emitter
