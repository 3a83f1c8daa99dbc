# The updater's build settings: the HTTPS addresses of the feed and the download page, and the
# release key. The key's public half lives in scripts/release_key/ beside the signing script; this
# turns it into constants so the application and the signing tooling read one file.
# Set VELK_RELEASE_KEY_OUTPUT_DIR to the folder of generated headers before including.
set(VELK_UPDATE_FEED_URL "https://velk.sorvik.com/velk/updates/v1.json" CACHE STRING
  "The update feed (https, path /velk/updates/v1.json)")
set(VELK_UPDATE_FEED_ALTERNATIVE_URL "" CACHE STRING "A second update feed tried after the first (https), or empty")
set(VELK_UPDATE_DOWNLOAD_PAGE_URL "https://velk.sorvik.com/velk.html" CACHE STRING
  "The download web page offered when the app cannot update itself")
foreach(_velk_address VELK_UPDATE_FEED_URL VELK_UPDATE_DOWNLOAD_PAGE_URL)
  if(NOT ${_velk_address} MATCHES "^https://[^/@?#]+/")
    message(FATAL_ERROR "${_velk_address} must be an https address with a host: ${${_velk_address}}")
  endif()
endforeach()
if(VELK_UPDATE_FEED_ALTERNATIVE_URL AND NOT VELK_UPDATE_FEED_ALTERNATIVE_URL MATCHES "^https://[^/@?#]+/")
  message(FATAL_ERROR "VELK_UPDATE_FEED_ALTERNATIVE_URL must be empty or an https address with a host")
endif()

set(VELK_RELEASE_KEY_FILE ${PROJECT_SOURCE_DIR}/scripts/release_key/velk-release-public.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_RELEASE_KEY_FILE})
file(STRINGS ${VELK_RELEASE_KEY_FILE} _velk_key_lines REGEX "^(label|exponent|modulus) ")
foreach(_line ${_velk_key_lines})
  if(_line MATCHES "^label ([!-~]+)$")
    set(VELK_RELEASE_LABEL ${CMAKE_MATCH_1})
  elseif(_line MATCHES "^exponent ([0-9]+)$")
    set(VELK_RELEASE_EXPONENT ${CMAKE_MATCH_1})
  elseif(_line MATCHES "^modulus ([0-9A-Fa-f]+)$")
    set(VELK_RELEASE_MODULUS ${CMAKE_MATCH_1})
  endif()
endforeach()
string(LENGTH "${VELK_RELEASE_LABEL}" _velk_label_length)
string(LENGTH "${VELK_RELEASE_MODULUS}" _velk_modulus_length)
if(NOT _velk_label_length EQUAL 24 OR NOT _velk_modulus_length EQUAL 768 OR NOT VELK_RELEASE_EXPONENT)
  message(FATAL_ERROR "${VELK_RELEASE_KEY_FILE}: needs a 24-character label, an exponent and a 3072-bit modulus")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/app_update_build_settings.h.in
  ${VELK_RELEASE_KEY_OUTPUT_DIR}/app_update_build_settings.h @ONLY)
