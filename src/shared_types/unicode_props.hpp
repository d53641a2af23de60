// Unicode character properties that Python's number parsing depends on, for code
// points beyond ASCII (tables generated from CPython by scripts/gen/unicode_text_tables.py).
#pragma once

namespace zelmar {

// The decimal digit value (0-9) of a code point, or -1 (what int() and float() read as a digit).
int unicode_decimal_value(char32_t cp);
// str.isspace() of one code point.
bool unicode_isspace(char32_t cp);

}  // namespace zelmar
