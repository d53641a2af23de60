// Unicode character properties that Python's number parsing and tokenizer depend on, for code
// points beyond ASCII (tables generated from CPython by scripts/gen/unicode_text_tables.py).
#pragma once

namespace zelmar {

// The decimal digit value (0-9) of a code point, or -1 (what int() and float() read as a digit).
int unicode_decimal_value(char32_t cp);
// str.isspace() of one code point.
bool unicode_isspace(char32_t cp);
// Whether a code point may start / continue a Python identifier (XID_Start or '_' /
// XID_Continue).
bool unicode_is_id_start(char32_t cp);
bool unicode_is_id_continue(char32_t cp);

}  // namespace zelmar
