# FindLibRSVG: librsvg-2.0 through pkg-config, as the imported target PkgConfig::RSVG.
include("${CMAKE_CURRENT_LIST_DIR}/TRQFindByPkgConfig.cmake")
trq_find_by_pkg_config(LibRSVG RSVG librsvg-2.0)
