# The glyphs named in app_icon_table.inc live in assets/icons/ (Material Symbols, Apache-2.0) and
# reach data/assets/icons with the other shipped files. A glyph missing there is a set-up fault:
# configuring stops and names it, instead of a build whose icons draw blank.
set(VELK_ICON_TABLE ${CMAKE_CURRENT_LIST_DIR}/app_icon_table.inc)
set(VELK_ICON_DIR ${PROJECT_SOURCE_DIR}/assets/icons)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_ICON_TABLE})

include(${CMAKE_CURRENT_LIST_DIR}/check_icons.cmake)

# Test programs draw icons too: once every folder is known, make each one wait for the copy.
function(velk_icons_before_tests)
  get_property(test_targets DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS test_targets)
    if(target MATCHES "^test_")
      add_dependencies(${target} velk_assets)
    endif()
  endforeach()
endfunction()
if(VELK_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velk_icons_before_tests)
endif()
