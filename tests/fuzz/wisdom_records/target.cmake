# The stored wisdom records are read by the wisdom domain.
foreach(source iching iching_session wisdom_theme wisdom_content fortune_sign zodiac solar_zodiac)
  if(EXISTS ${PROJECT_SOURCE_DIR}/app/features/wisdom/domain/${source}.cpp)
    target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/features/wisdom/domain/${source}.cpp)
  endif()
endforeach()
