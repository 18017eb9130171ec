# Warning set shared by every target of the project.
set(TOVIK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough -Wundef)
if(TOVIK_WERROR)
  list(APPEND TOVIK_WARNINGS -Werror)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${TOVIK_WARNINGS}>")
