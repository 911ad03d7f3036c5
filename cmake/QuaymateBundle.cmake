# The helper laid out as an application bundle by `cmake --install`:
#   <prefix>/<QUAYMATE_BUNDLE_DESTINATION>/Quaymate.app/Contents/
#     MacOS/Quaymate                         the program
#     Info.plist                             its information dictionary
#     Resources/<language>.lproj/Localizable.strings
#     Resources/Desktops/standard.json       the simulated desktop the agent serves on by default
#     Library/LaunchAgents/com.Orvell.Pelmora.Helper.plist   what its login item runs
#     Frameworks/Quayfresh.framework/        the updater plugin: Quayfresh, Resources/Info.plist
# and, with the tests, the stand-in updater plugins the setup tests load. All of it is the install
# component "helper" (`cmake --install <build> --component helper`).
include_guard(GLOBAL)

set(QUAYMATE_BUNDLE_DESTINATION "." CACHE STRING "Folder below the install prefix that receives Quaymate.app")
# The simulated desktop shipped as the helper's resource.
set(QUAYMATE_DEFAULT_DESKTOP ${PROJECT_SOURCE_DIR}/Tests/Fixtures/desktops/standard.json)

function(quaymate_bundle_rules)
  set(resources ${PROJECT_SOURCE_DIR}/Resources)
  if(QUAYMATE_BUNDLE_DESTINATION STREQUAL "." OR QUAYMATE_BUNDLE_DESTINATION STREQUAL "")
    set(contents Quaymate.app/Contents)
  else()
    set(contents ${QUAYMATE_BUNDLE_DESTINATION}/Quaymate.app/Contents)
  endif()

  configure_file(${resources}/Info.plist ${PROJECT_BINARY_DIR}/QuaymateBundle/Info.plist @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/QuaymateBundle/Info.plist DESTINATION ${contents} COMPONENT helper)
  foreach(language en de)
    install(FILES ${resources}/${language}.lproj/Localizable.strings DESTINATION ${contents}/Resources/${language}.lproj
            COMPONENT helper)
  endforeach()
  install(FILES ${QUAYMATE_DEFAULT_DESKTOP} DESTINATION ${contents}/Resources/Desktops COMPONENT helper)
  install(FILES ${resources}/LaunchAgents/com.Orvell.Pelmora.Helper.plist DESTINATION ${contents}/Library/LaunchAgents
          COMPONENT helper)
  # The program's target may be named either way; in the bundle it is "Quaymate".
  foreach(program Quaymate quaymate)
    if(TARGET ${program})
      install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${contents}/MacOS RENAME Quaymate COMPONENT helper)
      break()
    endif()
  endforeach()
  if(TARGET Quayfresh)
    install(PROGRAMS $<TARGET_FILE:Quayfresh> DESTINATION ${contents}/Frameworks/Quayfresh.framework RENAME Quayfresh
            COMPONENT helper)
    install(FILES ${resources}/Quayfresh.framework/Info.plist DESTINATION ${contents}/Frameworks/Quayfresh.framework/Resources
            COMPONENT helper)
  endif()

  # Stand-in updater plugins: one that speaks the interface, one answering abiVersion 2, one
  # without the install method, one without abiVersion. Tests copy them into bundles of their own making.
  if(VD_BUILD_TESTS)
    set(plugins)
    foreach(variant IN ITEMS "Good;1;1;1" "Abi2;2;1;1" "NoInstall;1;0;1" "NoAbi;1;1;0")
      list(GET variant 0 name)
      list(GET variant 1 version)
      list(GET variant 2 install)
      list(GET variant 3 abi)
      add_library(TestUpdater${name} MODULE ${PROJECT_SOURCE_DIR}/Tests/Quaymate/Setup/Plugins/TestUpdater.c)
      target_include_directories(TestUpdater${name} PRIVATE ${PROJECT_SOURCE_DIR}/Quayfresh)
      target_compile_definitions(TestUpdater${name} PRIVATE TEST_ABI_VERSION=${version} TEST_HAS_INSTALL=${install} TEST_HAS_ABI=${abi})
      target_link_libraries(TestUpdater${name} PRIVATE Threads::Threads)
      set_target_properties(TestUpdater${name} PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden)
      string(TOUPPER ${name} upper)
      list(APPEND plugins "VD_TEST_UPDATER_${upper}=\"$<TARGET_FILE:TestUpdater${name}>\"")
      foreach(tests PlatformTests QuaymateTests)
        if(TARGET ${tests})
          add_dependencies(${tests} TestUpdater${name})
        endif()
      endforeach()
    endforeach()
    # The real plugin too, to check that it speaks the interface the helper expects.
    if(TARGET Quayfresh AND TARGET QuaymateTests)
      target_compile_definitions(QuaymateTests PRIVATE VD_QUAYFRESH_PLUGIN="$<TARGET_FILE:Quayfresh>")
      add_dependencies(QuaymateTests Quayfresh)
    endif()
    foreach(tests PlatformTests QuaymateTests)
      if(TARGET ${tests})
        target_compile_definitions(${tests} PRIVATE ${plugins} VD_RESOURCES_DIR="${resources}")
        target_link_libraries(${tests} PRIVATE ${CMAKE_DL_LIBS})
      endif()
    endforeach()
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quaymate_bundle_rules)
