// How the compiler's messages name the texts they are about.
#pragma once

#include <string>

namespace zelmar::platform {

// The names by which messages cite the model and the data: a file's path as the user gave it
// ("Syntax error at models/plan.mod:3:5: ..."), or empty for a text without a file (an editor's,
// a tool's argument), which a message cites by line and column alone ("Syntax error at line 3,
// column 5: ...").
struct SourceNames {
  std::string model;
  std::string data;
};

}  // namespace zelmar::platform
