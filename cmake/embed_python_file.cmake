# Writes one C++ source that holds the text of a Python file as a std::string_view, run at build
# time by zelmar_embed_python (EmbedPython.cmake) with -DIN=... -DOUT=... -DSYMBOL=... -DNAMESPACE=...
#
# Lines up to and including a line "# zelmar-embed: begin" are for Python tools only and are not
# embedded; a file without that line is embedded whole.
file(READ "${IN}" text)
set(marker "# zelmar-embed: begin\n")
string(FIND "${text}" "${marker}" at)
if(NOT at EQUAL -1)
  string(LENGTH "${marker}" marker_length)
  math(EXPR start "${at} + ${marker_length}")
  string(SUBSTRING "${text}" ${start} -1 text)
endif()
string(FIND "${text}" ")zmrpy\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw-string delimiter )zmrpy\"")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN} at build time; edit that file.\n"
  "#include <string_view>\n"
  "namespace ${NAMESPACE} {\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL} = R\"zmrpy(${text})zmrpy\";\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
