# trq_find_by_pkg_config(Package PREFIX module): the find module of a library
# that ships only a pkg-config file, as the imported target PkgConfig::PREFIX.
macro(trq_find_by_pkg_config package prefix module)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND AND NOT TARGET PkgConfig::${prefix})
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
  endif()
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(${package} REQUIRED_VARS ${prefix}_LINK_LIBRARIES VERSION_VAR ${prefix}_VERSION)
endmacro()
