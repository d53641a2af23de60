// Number reading shared by float(), the literal reader and the emitters' index arithmetic.
#pragma once

#include <string_view>

namespace zelmar::detail {

// Reads [sign] (inf | infinity | nan | digits [. digits] [e [sign] digits]) exactly as CPython's
// float() does once white space and underscores are gone: correctly rounded, overflow to
// infinity, underflow to zero. False when `s` is not of that form.
bool parse_decimal_real(std::string_view s, double& out);

}  // namespace zelmar::detail
