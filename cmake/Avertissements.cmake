# Strict warnings on our own targets; third-party headers are included as system headers.
add_library(avertissements INTERFACE)
target_compile_options(avertissements INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>
  # GCC 12 reports std::optional members of aggregates as maybe uninitialized once optimised
  # (a known false positive); the sanitizer builds catch real uninitialised reads.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
option(TELEPHONE_WERROR "Treat warnings as errors" ON)
if(TELEPHONE_WERROR)
  target_compile_options(avertissements INTERFACE -Werror)
endif()
