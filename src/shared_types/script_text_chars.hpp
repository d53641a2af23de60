// The float literal of script_text.hpp written at a pointer, for writers of long number lists.
#pragma once

namespace zelmar {

// A float as its script literal at `p`, which has room for kFloatReprMax + 16 chars; returns the
// end. Whole numbers below 1e15 print as Python prints them, digits and ".0", without the search
// for the shortest digits.
char* float_literal_chars(char* p, double d);

}  // namespace zelmar
