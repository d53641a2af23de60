// `zelmar ide` (and zelmar without a sub-command): the IDE, when this build has it.
#include "shared_types/errors.hpp"
#include "zelmar_cli/commands.hpp"

#ifdef ZELMAR_HAVE_IDE
#include "platform/ide/oplide.hpp"
#endif

namespace zelmar::cli {

int run_ide(const Value& args) {
  bool debug = args.get(Value("debug")).truthy();
#ifdef ZELMAR_HAVE_IDE
  // Not guarded: a failure of the IDE ends the program as an unhandled one.
  platform::OPLIDE ide(debug);
  ide.mainloop();
  return 0;
#else
  (void)debug;
  throw RuntimeError("the IDE is not part of this build of zelmar");
#endif
}

}  // namespace zelmar::cli
