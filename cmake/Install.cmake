# `cmake --install` lays the SDK out for a host application: the static
# libraries, every header of the libraries under one include prefix with its
# path from the repository root (test seams left out), the resource bundle,
# an exported CMake package (TRQ::TRQMerchant, TRQ::platform, ...) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(TRQ_INSTALL_BUNDLE_DIR "${CMAKE_INSTALL_DATADIR}/TRQMerchant/TRQMerchant.bundle")
set(TRQ_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/TRQMerchant")

install(TARGETS ${TRQ_INSTALLED_TARGETS} platform EXPORT TRQMerchantTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
foreach(folder IN ITEMS platform TRVCore TRVBiometrics TRQMerchant)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}" DESTINATION "${TRQ_INSTALL_INCLUDE_DIR}"
    FILES_MATCHING PATTERN "*.h"
    # Test seams that widen trust stay in the source tree.
    PATTERN "testing" EXCLUDE)
endforeach()
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/" DESTINATION "${TRQ_INSTALL_BUNDLE_DIR}")

install(EXPORT TRQMerchantTargets NAMESPACE TRQ:: DESTINATION "${TRQ_INSTALL_CMAKE_DIR}")
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/package/TRQMerchantConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/package/TRQMerchantConfig.cmake"
  INSTALL_DESTINATION "${TRQ_INSTALL_CMAKE_DIR}" PATH_VARS TRQ_INSTALL_BUNDLE_DIR)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/package/TRQMerchantConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/package/TRQMerchantConfig.cmake"
  "${CMAKE_BINARY_DIR}/package/TRQMerchantConfigVersion.cmake"
  DESTINATION "${TRQ_INSTALL_CMAKE_DIR}")
install(DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/find" DESTINATION "${TRQ_INSTALL_CMAKE_DIR}")

# Static libraries: each before the ones it uses.
set(TRQ_PC_LIBS "")
foreach(target IN LISTS TRQ_INSTALLED_TARGETS)
  set(TRQ_PC_LIBS "-l${target} ${TRQ_PC_LIBS}")
endforeach()
string(STRIP "${TRQ_PC_LIBS}" TRQ_PC_LIBS)
configure_file("${CMAKE_CURRENT_LIST_DIR}/package/TRQMerchant.pc.in" "${CMAKE_BINARY_DIR}/package/TRQMerchant.pc" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/package/TRQMerchant.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
