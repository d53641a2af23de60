// Writing to the standard streams. Results go through write_stdout, which reports a failed write
// (a closed pipe, a full disk) as OSError so that the command's guard can turn it into its error
// line; error lines go through write_stderr, which has nowhere to report its own failure.
#pragma once

#include <string_view>

namespace zelmar::cli {

void write_stdout(std::string_view text);
void write_stderr(std::string_view text) noexcept;

}  // namespace zelmar::cli
