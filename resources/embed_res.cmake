# Writes the compiled resources (INPUT, a .res file) into OUTPUT, a C++ source
# that defines them as a byte array for the Linux dialog manager.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from tarnwick.res by embed_res.cmake. Do not edit.
#include \"embedded_resources.h\"

alignas(4) const unsigned char kEmbeddedResources[${size}] = {
${bytes}
};
const std::size_t kEmbeddedResourcesSize = ${size};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
