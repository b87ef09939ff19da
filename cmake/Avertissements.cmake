# Strict warnings on our own targets; third-party headers are included as system headers.
add_library(avertissements INTERFACE)
target_compile_options(avertissements INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>)
option(TELEPHONE_WERROR "Treat warnings as errors" ON)
if(TELEPHONE_WERROR)
  target_compile_options(avertissements INTERFACE -Werror)
endif()
