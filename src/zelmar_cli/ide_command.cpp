// `zelmar ide` (and zelmar without a sub-command): the IDE.
#include "platform/ide/oplide.hpp"
#include "zelmar_cli/commands.hpp"

namespace zelmar::cli {

int run_ide(const Value& args) {
  bool debug = args.get(Value("debug")).truthy();
  // Not guarded: a failure of the IDE ends the program as an unhandled one.
  platform::OPLIDE ide(debug);
  ide.mainloop();
  return 0;
}

}  // namespace zelmar::cli
