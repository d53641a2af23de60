#include "platform/compiler/opl_compiler.hpp"

#include "shared_types/errors.hpp"

namespace zelmar::platform {

CompileResult OPLCompiler::compile_model(const std::string&, const std::optional<std::string>&,
                                         const std::string& solver) {
  throw NotImplementedError("the OPL parser is not built yet (solver '" + solver + "')");
}

}  // namespace zelmar::platform
