# Writes one C++ source that holds the text of a Python file as a std::string_view, run at build
# time by zelmar_embed_python (EmbedPython.cmake) with -DIN=... -DOUT=... -DSYMBOL=... -DNAMESPACE=...
#
# The file is embedded whole: it is a module that Python tools read as the program carries it.
file(READ "${IN}" text)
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
