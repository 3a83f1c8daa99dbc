# Stops with a message naming every glyph of VELK_ICON_TABLE that has no SVG in VELK_ICON_DIR.
# Included by icons.cmake at configure time; also runs alone: cmake -DVELK_ICON_TABLE=... -DVELK_ICON_DIR=... -P
file(STRINGS ${VELK_ICON_TABLE} velk_icon_lines REGEX "^VELK_ICON\\(")
set(velk_missing_icons "")
foreach(line IN LISTS velk_icon_lines)
  if(line MATCHES "\"([^\"]+)\"")
    if(NOT EXISTS ${VELK_ICON_DIR}/${CMAKE_MATCH_1}.svg)
      list(APPEND velk_missing_icons ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
if(velk_missing_icons)
  list(REMOVE_DUPLICATES velk_missing_icons)
  list(JOIN velk_missing_icons ", " velk_missing_text)
  message(FATAL_ERROR "Icons named in ${VELK_ICON_TABLE} are missing from ${VELK_ICON_DIR}: "
    "${velk_missing_text}. Copy each glyph's SVG there from the Material Symbols set (see assets/icons/README.md).")
endif()
