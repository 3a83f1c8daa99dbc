# Feed bodies and summaries go through the HTML layer over gumbo.
target_sources(${VELK_FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/app/platform/html/html_document.cpp
  ${PROJECT_SOURCE_DIR}/app/platform/html/html_nesting.cpp)
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE PkgConfig::GUMBO)
