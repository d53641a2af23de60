// Python's text forms of values: repr(), str(), int() and float() of text, and a reader of Python
// literal texts (ast.literal_eval without code). Generated scripts are built from these, so the
// output must equal CPython's byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared_types/value.hpp"

namespace zelmar {

// repr(x) / str(x). Text is UTF-8 in and out.
std::string py_repr(const Value& v);
std::string py_str(const Value& v);
// len(v): items of a list or tuple, keys of a dict, code points of a str; TypeError "object of
// type '<type>' has no len()" otherwise.
std::size_t py_len(const Value& v);
// Append forms, for printing large lists straight into one buffer.
void py_repr_to(std::string& out, const Value& v);
void py_str_to(std::string& out, const Value& v);

// repr(float): shortest round-trip digits, fixed notation for 1e-4 <= |x| < 1e16, else exponent
// form ('1e-05', '1e+16'); '0.0', '-0.0', 'inf', '-inf', 'nan'.
std::string py_float_repr(double d);
void py_float_repr_to(std::string& out, double d);
// The same written at `out`, which has room for kFloatReprMax chars; returns the end. For
// printing long runs of numbers without a call into the string per number.
constexpr std::size_t kFloatReprMax = 32;
char* py_float_repr_chars(char* out, double d);
// repr(int)
void py_int_repr_to(std::string& out, std::int64_t i);
// repr(str): Python's choice of quotes and escapes.
std::string py_str_repr(std::string_view utf8);
void py_str_repr_to(std::string& out, std::string_view utf8);
// A text of the data as zelmar and its scripts print it (printed_text._zm_printable of the
// scripts): each character that is not printable (a line feed, a carriage return, an escape, any
// other control) as repr writes it, \n, \r, \x1b, \u2028, and each byte that is not UTF-8 as the
// surrogate Python reads it as, \udcff; the other characters as they are. One line of printable
// text, whatever `utf8` holds.
std::string printable_text(std::string_view utf8);

// int(text) with base 10: surrounding whitespace, sign, '_' between digits. ValueError
// "invalid literal for int() with base 10: '...'"; OverflowError beyond 64 bits.
std::int64_t py_int_of_text(std::string_view text);
// float(text): decimal and exponent forms, 'inf', 'infinity', 'nan' in any case, '_' between
// digits. ValueError "could not convert string to float: '...'".
double py_float_of_text(std::string_view text);

// ast.literal_eval(text) for numbers (with unary +/-), strings (with prefixes r/u; adjacent
// literals concatenate), tuples, lists, dicts, None, True, False. Never runs code. SyntaxError
// for text that is not Python, ValueError("malformed node or string ...") for code that is not a
// literal, as Python raises them.
Value py_literal_eval(std::string_view text);

}  // namespace zelmar
