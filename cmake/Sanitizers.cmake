# TRQ_SANITIZE=address,undefined or TRQ_SANITIZE=thread instruments every target.
# Debug information at level 1 (after the build type's -g, so it wins): the
# line tables name every frame of a report, and the build takes a tenth less.
if(TRQ_SANITIZE)
  set(_flags -fsanitize=${TRQ_SANITIZE} -fno-omit-frame-pointer -g1)
  if(TRQ_SANITIZE MATCHES "undefined")
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${TRQ_SANITIZE})
endif()
# The fuzz build instruments every target for libFuzzer's coverage and with
# address and undefined-behaviour checks; only the fuzz executables link
# libFuzzer itself (fuzz/CMakeLists.txt). Line tables alone, no full debug
# information: they name every frame of a crash at half the compile time.
if(TRQ_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()
