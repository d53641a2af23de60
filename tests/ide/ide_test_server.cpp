// The IDE as `zelmar ide` runs it, for the browser test: serves a given folder, opens no browser,
// and optionally answers Solve and Export with a fake back end.
//   ide_test_server --root DIR [--fake-backend] [--debug]
//
// The fake reads the model file it is given: a name beginning with "undeclared" fails as an
// unknown name at its line and column, as the compiler reports it; anything else solves to the
// knapsack fixture's optimum (objective 7, items 1 and 2).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ide/oplide.hpp"
#include "shared_types/errors.hpp"
#include "support/files.hpp"

using zelmar::Value;
using namespace zelmar::platform;

namespace {

using ::zelmar::testing::read_file;

void fail_on_undeclared(const std::string& model) {
  std::istringstream lines(model);
  std::string line;
  for (int lineno = 1; std::getline(lines, line); ++lineno) {
    const std::size_t at = line.find("undeclared");
    if (at == std::string::npos) continue;
    std::size_t end = at;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
      ++end;
    throw zelmar::SemanticError("Not found: name '" + line.substr(at, end - at) + "'", lineno,
                                static_cast<int>(at) + 1);
  }
}

IDEBackend fake_backend() {
  IDEBackend b;
  b.solve = [](const std::string& model_path, const std::optional<std::string>&, const std::string&,
               const SolveControl&) {
    fail_on_undeclared(read_file(model_path));
    return Value::dict(
        {{"status", "optimal"},
         {"objective_value", 7.0},
         {"solution", Value::dict({{"take[1]", 1.0}, {"take[2]", 1.0}, {"take[3]", 0.0}})},
         {"stats", Value::dict({{"solver", "fake"}})}});
  };
  b.export_script = [](const std::string& model, const std::optional<std::string>&,
                       const std::string& solver) {
    fail_on_undeclared(model);
    return "# fake " + solver + " script\nfrom scipy.optimize import linprog\n";
  };
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  IDEOptions options;
  options.open_browser = false;
  bool debug = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      options.root = argv[++i];
    } else if (std::strcmp(argv[i], "--fake-backend") == 0) {
      options.backend = fake_backend();
    } else if (std::strcmp(argv[i], "--debug") == 0) {
      debug = true;
    } else {
      std::fprintf(stderr, "usage: %s --root DIR [--fake-backend] [--debug]\n", argv[0]);
      return 2;
    }
  }
  OPLIDE(debug, options).mainloop();
  return 0;
}
