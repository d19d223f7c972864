# Writes OUTPUT, a C++ source that defines receptor::<NAME> (the bytes of
# INPUT, NUL-terminated) and receptor::<NAME>Size (their number, without the
# NUL). Run with cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_text.cmake.
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; do not edit.\n"
    "#include <cstddef>\n"
    "namespace receptor {\n"
    "extern const char ${NAME}[];\n"
    "extern const size_t ${NAME}Size;\n"
    "const char ${NAME}[] = {\n    ${bytes}0x00};\n"
    "const size_t ${NAME}Size = ${size};\n"
    "}  // namespace receptor\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
