# FindLibUUID: uuid through pkg-config, as the imported target PkgConfig::UUID.
include("${CMAKE_CURRENT_LIST_DIR}/TRQFindByPkgConfig.cmake")
trq_find_by_pkg_config(LibUUID UUID uuid)
