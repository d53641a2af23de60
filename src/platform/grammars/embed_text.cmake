# Writes OUTPUT, a C++ file defining the bytes of INPUT as one array, so the text needs no escaping.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Generated from \"Zelmar grammar.md\"; do not edit.\n"
  "#include <cstddef>\n"
  "namespace zelmar::platform::detail {\n"
  "extern const unsigned char grammar_bytes[] = {\n${bytes}0x00};\n"
  "extern const std::size_t grammar_size = ${size};\n"
  "}  // namespace zelmar::platform::detail\n")
