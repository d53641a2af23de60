/*
 * Answers ASCII code points by direct comparison and looks the others up by binary search in
 * tables of ranges.
 */
#include "shared_types/unicode_props.hpp"

#include <algorithm>
#include <iterator>

namespace zelmar {

namespace {

struct DigitRun {
  char32_t lo, hi;
  int value_of_lo;
};
struct CodeRange {
  char32_t lo, hi;
};

#include "shared_types/unicode_text_tables.inc"

// Needs the table sorted by lo, without overlaps: upper_bound finds the first range that starts
// after cp, so only the one before it can hold cp.
template <class T, std::size_t N>
const T* find_range(const T (&table)[N], char32_t cp) {
  const T* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                 [](char32_t c, const T& r) { return c < r.lo; });
  if (it == std::begin(table)) return nullptr;
  --it;
  return cp <= it->hi ? it : nullptr;
}

}  // namespace

int unicode_decimal_value(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9' ? static_cast<int>(cp - '0') : -1;
  const DigitRun* r = find_range(kDecimalRuns, cp);
  // In a run starting at U+0660 with value 0, U+0663 gives 3.
  return r ? r->value_of_lo + static_cast<int>(cp - r->lo) : -1;
}

bool unicode_isspace(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
  return find_range(kSpaceRanges, cp) != nullptr;
}

}  // namespace zelmar
