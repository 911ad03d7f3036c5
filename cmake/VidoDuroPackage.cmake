# Exported CMake package (find_package(VidoDuro)) and a pkg-config file for the core library.
set(VD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VidoDuro)
install(EXPORT VidoDuroTargets NAMESPACE VidoDuro:: DESTINATION ${VD_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VidoDuroConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VidoDuroConfig.cmake INSTALL_DESTINATION ${VD_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VidoDuroConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VidoDuroConfig.cmake ${PROJECT_BINARY_DIR}/VidoDuroConfigVersion.cmake
  DESTINATION ${VD_CMAKE_DIR})
# The .pc file finds its prefix relative to itself, so an install to any --prefix works.
file(RELATIVE_PATH VD_PC_TO_PREFIX "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vidoduro.pc.in ${PROJECT_BINARY_DIR}/vidoduro.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vidoduro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
