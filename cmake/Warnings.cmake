# Warning flags for the project's own targets (clang, the fuzz build, has no
# -Wshadow=local).
set(TRQ_WARNING_FLAGS
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Wformat=2
  # GCC 12 reports false -Wrestrict positives inside libstdc++ string code at -O2/-O3.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(TRQ_WARNINGS_AS_ERRORS)
  list(APPEND TRQ_WARNING_FLAGS -Werror)
endif()

function(trq_set_warnings target)
  target_compile_options(${target} PRIVATE ${TRQ_WARNING_FLAGS})
endfunction()
