# zelmar_numeric_rules(TARGET t TABLE table.tsv)
#
# Makes, from the table of numerical rules (shared_types/numeric_rules.tsv), the header
# <shared_types/numeric_rules.hpp> on t's include path (the C++ constants, namespace zelmar::rules)
# and the Python module numeric_rules.py (every rule as _ZMR_<NAME>, which the scripts' helpers
# import), beside the header and embedded in t as zelmar::rules::py_numeric_rules. The folder of
# the module is ZELMAR_NUMERIC_RULES_DIR, for the Python tests. Made at configure time; an edit of
# the table configures again.
function(zelmar_numeric_rules)
  cmake_parse_arguments(RULES "" "TARGET;TABLE" "" ${ARGN})
  get_filename_component(table ${RULES_TABLE} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/numeric_rules)
  file(STRINGS ${table} lines ENCODING UTF-8)
  set(cpp "")
  set(py "\"\"\"The numerical rules of both back ends, as their generators follow them: made from\nsrc/shared_types/numeric_rules.tsv at build time (edit the table). A script carries those its\nhelpers read.\"\"\"\n")
  set(names "")
  set(entries "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields count)
    if(NOT count EQUAL 5)
      message(FATAL_ERROR "${table}: a rule needs 5 fields separated by tabs: ${line}")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 type)
    list(GET fields 2 value)
    list(GET fields 3 where)
    list(GET fields 4 what)
    if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$" OR name IN_LIST names)
      message(FATAL_ERROR "${table}: a rule's name is upper case, once: ${name}")
    endif()
    list(APPEND names ${name})
    if(type STREQUAL "int" AND value MATCHES "^[0-9]+$")
      set(ctype "std::int64_t")
    elseif(type STREQUAL "float" AND value MATCHES "^[0-9]+(\\.[0-9]+)?(e-?[0-9]+)?$")
      set(ctype "double")
    else()
      message(FATAL_ERROR "${table}: ${name} is no ${type}: ${value}")
    endif()
    if(NOT where MATCHES "^(both|cpp|py)$")
      message(FATAL_ERROR "${table}: ${name} is for both, cpp or py, not ${where}")
    endif()
    string(APPEND cpp "// ${what}.\ninline constexpr ${ctype} ${name} = ${value};\n")
    string(APPEND entries "    Rule{\"${name}\", static_cast<double>(${name}), \"${where}\"},\n")
    # The comment above the constant begins as a sentence does.
    string(SUBSTRING "${what}" 0 1 initial)
    string(SUBSTRING "${what}" 1 -1 rest)
    string(TOUPPER "${initial}" initial)
    string(APPEND py "# ${initial}${rest}.\n_ZMR_${name} = ${value}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${dir}/shared_types/numeric_rules.hpp CONTENT
"// Generated from ${RULES_TABLE} by zelmar_numeric_rules (cmake/NumericRules.cmake): edit the
// table. The numerical rules that both back ends follow.
#pragma once
#include <cstdint>
#include <string_view>
namespace zelmar::rules {
${cpp}
// Every rule of the table in its order, for the tests that hold the generated text to it.
struct Rule {
  std::string_view name;
  double value;
  std::string_view where;
};
inline constexpr Rule kRules[] = {
${entries}};

// The text of the Python module numeric_rules.py: each rule as `_ZMR_<NAME> = value` below a
// comment saying what it decides.
extern const std::string_view py_numeric_rules;
}  // namespace zelmar::rules
")
  file(CONFIGURE OUTPUT ${dir}/numeric_rules.py CONTENT "${py}")
  set(ZELMAR_NUMERIC_RULES_DIR ${dir} CACHE INTERNAL "the folder of the generated numeric_rules.py")
  file(CONFIGURE OUTPUT ${dir}/numeric_rules_python.cpp CONTENT
"// Generated from ${RULES_TABLE} by zelmar_numeric_rules (cmake/NumericRules.cmake).
#include \"shared_types/numeric_rules.hpp\"
namespace zelmar::rules {
const std::string_view py_numeric_rules = R\"zmrpy(${py})zmrpy\";
}  // namespace zelmar::rules
")
  target_sources(${RULES_TARGET} PRIVATE ${dir}/numeric_rules_python.cpp)
  target_include_directories(${RULES_TARGET} PUBLIC ${dir})
endfunction()
