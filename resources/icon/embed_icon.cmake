# Writes the rendered PNGs (PNG_DIR/<size>/tarnwick.png for each of SIZES) into
# OUTPUT, a C++ source that defines them as byte arrays for the Linux
# program's window icon.
set(arrays "")
set(table "")
foreach(size ${SIZES})
  file(READ "${PNG_DIR}/${size}/tarnwick.png" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kPng${size}[${length}] = {\n${bytes}\n};\n")
  string(APPEND table "    {${size}, kPng${size}, ${length}},\n")
endforeach()
list(LENGTH SIZES count)
file(WRITE "${OUTPUT}.tmp"
"// Generated from the rendered icon by embed_icon.cmake. Do not edit.
#include \"icon_images.h\"

namespace {
${arrays}} // namespace

const IconImage kIconImages[] = {
${table}};
const std::size_t kIconImageCount = ${count};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
