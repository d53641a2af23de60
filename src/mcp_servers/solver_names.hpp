// Solver names as MCP clients give them ("HiGHS", " gurobi\n", "scipy") turned into the back-end
// keys of the compiler core and the solve runner. Shared by both MCP servers.
#pragma once

#include <string>

#include "shared_types/value.hpp"

namespace zelmar::mcp_servers {

// Normalize solver names for compiler/backend compatibility.
// None or "" gives "scipy"; otherwise the name is stripped of Unicode white space and lower-cased,
// then "highs" and "scipy" give "scipy", "gurobi" gives "gurobi" and any other name comes back as
// it now stands. TypeError naming `solver` for a value that is neither text nor None.
std::string _normalize_solver(const Value& solver);

// Normalize solver names for solve() backend selection.
// "gurobi" when _normalize_solver gives "gurobi", else "scipy".
std::string _solve_backend(const Value& solver);

// Python's str.lower() of UTF-8 text (the full Unicode mapping).
std::string unicode_lower(const std::string& text);

// Python's str.strip() of UTF-8 text: Unicode white space removed at both ends.
std::string unicode_strip(const std::string& text);

}  // namespace zelmar::mcp_servers
