target_sources(${VELK_FUZZ_TARGET} PRIVATE
  ${PROJECT_SOURCE_DIR}/app/features/wisdom/presentation/wisdom_markdown_text.cpp
  ${PROJECT_SOURCE_DIR}/app/core/design/app_typography.cpp)
target_link_libraries(${VELK_FUZZ_TARGET} PRIVATE Qt6::Gui)
