# Copies the glyphs named in app_icon_table.inc from the Material Symbols set that scripts/setup.sh
# installs into .deps/, to data/assets/icons. A missing set only warns: the icons then draw blank.
set(VELK_ICON_SOURCE_DIR ${PROJECT_SOURCE_DIR}/.deps/node_modules/@material-symbols/svg-400/outlined
  CACHE PATH "Folder of the Material Symbols outlined SVGs")

add_custom_target(velk_icons ALL
  COMMAND ${CMAKE_COMMAND}
    -DTABLE=${CMAKE_CURRENT_LIST_DIR}/app_icon_table.inc
    -DSOURCE=${VELK_ICON_SOURCE_DIR}
    -DDEST=${VELK_DATA_DIR}/assets/icons
    -P ${CMAKE_CURRENT_LIST_DIR}/copy_icons.cmake
  COMMENT "Copying icons to data/assets/icons"
  VERBATIM)
add_dependencies(velk_icons velk_assets)
add_dependencies(app velk_icons)

# Test programs draw icons too: once every folder is known, make each one wait for the copy.
function(velk_icons_before_tests)
  get_property(test_targets DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS test_targets)
    if(target MATCHES "^test_")
      add_dependencies(${target} velk_icons)
    endif()
  endforeach()
endfunction()
if(VELK_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velk_icons_before_tests)
endif()
