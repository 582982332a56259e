# FindFreeType2: FreeType through pkg-config, as the imported target PkgConfig::FREETYPE.
include("${CMAKE_CURRENT_LIST_DIR}/TRQFindByPkgConfig.cmake")
trq_find_by_pkg_config(FreeType2 FREETYPE freetype2)
