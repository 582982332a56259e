# FindCairo: cairo through pkg-config, as the imported target PkgConfig::CAIRO.
include("${CMAKE_CURRENT_LIST_DIR}/TRQFindByPkgConfig.cmake")
trq_find_by_pkg_config(Cairo CAIRO cairo)
