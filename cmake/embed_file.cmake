# Writes a C++ source holding a file's bytes as an array: cmake -DINPUT=… -DOUTPUT=…
# -DSYMBOL=… -DSIZE_SYMBOL=… -P embed_file.cmake. Used to compile the UI font into the programs.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\n"
  "namespace vorel::render {\n\nextern const std::uint8_t ${SYMBOL}[];\nextern const std::size_t ${SIZE_SYMBOL};\n"
  "const std::uint8_t ${SYMBOL}[] = {\n${bytes}\n};\nconst std::size_t ${SIZE_SYMBOL} = ${size};\n\n}  // namespace vorel::render\n")
