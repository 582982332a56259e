# Libraries are made from every source under their folder, so adding a class
# is adding its .h/.cpp pair.
#
# Each library compiles against the include roots of the layers beneath it
# and no others: a root is a folder in the build tree holding one link named
# after the source folder, so `#include "TRQMerchant/..."` from TRVCore, or
# `#include "TRVCore/..."` from platform/, fails to compile. Tests and the
# sandbox see the whole tree.
set(TRQ_PLATFORM_MODULES "" CACHE INTERNAL "")
set(TRQ_INSTALLED_TARGETS "" CACHE INTERNAL "")
include(GNUInstallDirs)
# Installed headers keep their paths from the repository root under this prefix.
set(TRQ_INSTALL_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/TRQMerchant")
set(TRQ_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include-roots")

# The include root that exposes the source folder `folder` alone.
function(trq_include_root folder out)
  set(root "${TRQ_INCLUDE_ROOTS}/${folder}")
  if(NOT EXISTS "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

function(_trq_add_static name dir folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  trq_include_root(${folder} root)
  target_include_directories(${name} PUBLIC
    "$<BUILD_INTERFACE:${root}>" "$<INSTALL_INTERFACE:${TRQ_INSTALL_INCLUDE_DIR}>")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  trq_set_warnings(${name})
  set(TRQ_INSTALLED_TARGETS ${TRQ_INSTALLED_TARGETS} ${name} CACHE INTERNAL "")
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
  _trq_add_static(platform_${module} "${PROJECT_SOURCE_DIR}/platform/${module}" platform LIBS ${libs})
  if(TARGET platform_${module})
    set(TRQ_PLATFORM_MODULES ${TRQ_PLATFORM_MODULES} platform_${module} CACHE INTERNAL "")
  endif()
endfunction()

function(trq_library name)
  _trq_add_static(${name} "${PROJECT_SOURCE_DIR}/${name}" ${name} ${ARGN})
endfunction()
