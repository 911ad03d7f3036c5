# One library target per module. Sources are found by glob so that adding a file
# to a module needs no edit here; CONFIGURE_DEPENDS re-runs the glob on build.
function(vd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(VD_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vd_add_module(<name> DIR <dir below Sources/> [SHARED] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
function(vd_add_module name)
  cmake_parse_arguments(A "SHARED;NO_INSTALL" "DIR;ROOT" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_ROOT)
    set(A_ROOT ${PROJECT_SOURCE_DIR}/Sources)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${A_ROOT}/${A_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${A_ROOT}/${A_DIR}/*.hpp)
  if(NOT sources)
    # A module whose first source has not been written yet: headers only.
    add_library(${name} INTERFACE ${headers})
    add_library(VidoDuro::${name} ALIAS ${name})
    target_include_directories(${name} INTERFACE
      $<BUILD_INTERFACE:${A_ROOT}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_DEPS})
    if(NOT A_NO_INSTALL)
      install(TARGETS ${name} EXPORT VidoDuroTargets)
      install(DIRECTORY ${A_ROOT}/${A_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${A_DIR}
        FILES_MATCHING PATTERN "*.hpp")
    endif()
    return()
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${sources} ${headers})
  else()
    add_library(${name} STATIC ${sources} ${headers})
  endif()
  add_library(VidoDuro::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${A_ROOT}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  vd_warnings(${name})
  if(NOT A_NO_INSTALL)
    install(TARGETS ${name} EXPORT VidoDuroTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${A_ROOT}/${A_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${A_DIR}
      FILES_MATCHING PATTERN "*.hpp")
  endif()
endfunction()

# vd_add_tests(<name> DIR <dir below Tests/> LIBS ...): one test executable per module.
function(vd_add_tests name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Tests/${A_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VD_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/Tests/Fixtures")
  vd_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
