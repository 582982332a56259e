# Libraries are made from every source under their folder, so adding a class
# is adding its .h/.cpp pair.
set(TRQ_PLATFORM_MODULES "" CACHE INTERNAL "")

function(_trq_add_static name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  trq_set_warnings(${name})
endfunction()

# trq_platform_module(net LIBS ...) builds platform/net as platform_net.
# Modules whose folder has no sources yet are left out.
function(trq_platform_module module)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(libs "")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^platform_" AND NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND libs ${lib})
  endforeach()
  _trq_add_static(platform_${module} "${PROJECT_SOURCE_DIR}/platform/${module}" LIBS ${libs})
  if(TARGET platform_${module})
    set(TRQ_PLATFORM_MODULES ${TRQ_PLATFORM_MODULES} platform_${module} CACHE INTERNAL "")
  endif()
endfunction()

function(trq_library name)
  _trq_add_static(${name} "${PROJECT_SOURCE_DIR}/${name}" ${ARGN})
endfunction()
