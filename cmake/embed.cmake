# Turns the files given in FILES ("name=path", separated by |) into OUT.cpp and OUT.h: one
# vcl::TEmbedded per file, named after `name` with dots as underscores (background.jpg ->
# res::background_jpg), whatever the file it comes from is called. An empty path
# ("name=") gives an entry with no data.
string(REPLACE "|" ";" FILES "${FILES}")
set(decls "")
set(defs "")
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 file)
  string(MAKE_C_IDENTIFIER "${name}" id)
  string(APPEND decls "extern const vcl::TEmbedded ${id};\n")
  if(file STREQUAL "")
    # Named but not carried: the platform keeps it elsewhere (the icon, on Windows, is
    # the executable's own resource).
    string(APPEND defs "const vcl::TEmbedded ${id}{\"${name}\", nullptr, 0};\n\n")
    continue()
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND defs "static const unsigned char ${id}_data[] = {\n${bytes}};\n")
  string(APPEND defs "const vcl::TEmbedded ${id}{\"${name}\", ${id}_data, ${size}};\n\n")
endforeach()
file(WRITE "${OUT}.h.tmp" "// Generated from res/ at build time.\n#pragma once\n#include \"Types.h\"\nnamespace res {\n${decls}}\n")
get_filename_component(header "${OUT}.h" NAME)
file(WRITE "${OUT}.cpp.tmp" "// Generated from res/ at build time.\n#include \"${header}\"\nnamespace res {\n${defs}}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.h.tmp" "${OUT}.h")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.cpp.tmp" "${OUT}.cpp")
